#pragma once
// Failures of the store engine and of the system, as the user is told them.
#include <QString>

namespace calvora {

// An engine or system failure told in French: what failed and what to do, the
// original text kept as a detail. fichier, when given, is the store or data file
// concerned: a folder that cannot be written is reported as such.
QString expliquerErreur(const QString& detail, const QString& fichier = QString());

} // namespace calvora
