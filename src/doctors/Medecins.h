#pragma once
// Medecin.ini: the practice's doctors, one name a line as typed, in the order added.
#include "common/Lu.h"

#include <QString>
#include <QStringList>

namespace calvora {

inline const QString kFichierMedecins = QStringLiteral("Medecin.ini");
inline const QString kFichierMedecinsTmp = QStringLiteral("TmpLabo.ini");

// The lines of Medecin.ini (none when the file does not exist), or the failure when it
// exists but cannot be read.
Lu<QStringList> lireMedecins(const QString& cheminBase);
bool ajouterMedecinFichier(const QString& cheminBase, const QString& nom, QString* erreur = nullptr);
// Rewrites Medecin.ini without every line equal to nom, letter case ignored. The new
// content is written to TmpLabo.ini first, which then replaces Medecin.ini in one step.
bool retirerMedecinFichier(const QString& cheminBase, const QString& nom, QString* erreur = nullptr);

// Whether Medecin.ini still lists the doctor (compared as the list shows the lines).
// A file that cannot be read says nothing against it: true.
bool medecinInscrit(const QString& cheminBase, const QString& nom);

// How a doctor is shown in the list: two spaces and the name in upper case.
QString ligneMedecin(const QString& nom);

} // namespace calvora
