#pragma once
// Failures of the store engine and of the system, as the user is told them.
#include <QString>

namespace calvora {

// An engine or system failure told in French: what failed and what to do, the
// original text kept as a detail. fichier, when given, is the store or data file
// concerned: a folder that cannot be written is reported as such.
QString expliquerErreur(const QString& detail, const QString& fichier = QString());

// What the user is told when a data file could not be read: which file, the system's
// detail, that nothing was changed, and what to do. Every read of a text file that
// fails is said with this sentence.
QString messageLectureImpossible(const QString& fichier, const QString& detail);

// What the user is told when the store could not be read: the failure as
// expliquerErreur says it, that what is shown may be incomplete and nothing was saved,
// and what to do. Every failed read of the store is said with this sentence. On a
// server the failure itself says what to do (see messageServeurInjoignable): the data
// folder has nothing to do with it.
QString messageLectureBase(const QString& erreur, bool surServeur = false);

// What the user is told when the database server cannot be reached (stopped, or the
// network down): which server, what to do, that the program goes on by itself once the
// server answers again; the engine's text as a detail when there is one.
QString messageServeurInjoignable(const QString& serveur, const QString& detail);

} // namespace calvora
