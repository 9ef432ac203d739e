/*
 * Reads and rewrites the doctors' file in the base directory: listing its lines, appending a name,
 * removing one, testing whether one is listed, and giving a name's display form. Removal and the
 * presence test compare trimmed upper-case lines, so a hand-typed line " dupont " matches
 * "DUPONT". Removal reads the file first and stops when it exists but cannot be read, so an empty
 * read never replaces its content.
 */
#include "doctors/Medecins.h"

#include <algorithm>

#include "common/FichierTexte.h"
#include "store/RepertoireDonnees.h"

#include <QDir>
#include <QFileInfo>

namespace calvora {

Lu<QStringList> lireMedecins(const QString& cheminBase)
{
    return lireLignesSiPresent(cheminDans(cheminBase, kFichierMedecins));
}

bool ajouterMedecinFichier(const QString& cheminBase, const QString& nom, QString* erreur)
{
    return ajouterLigne(cheminDans(cheminBase, kFichierMedecins), nom, erreur);
}

bool retirerMedecinFichier(const QString& cheminBase, const QString& nom, QString* erreur)
{
    const QString chemin = cheminDans(cheminBase, kFichierMedecins);
    const QString tmp = cheminDans(cheminBase, kFichierMedecinsTmp);
    const auto lignes = lireLignesSiPresent(chemin);
    if (!lignes.ok()) {
        if (erreur)
            *erreur = QStringLiteral("le fichier %1 existe mais ne peut pas être lu ; il n'a pas été modifié")
                          .arg(QDir::toNativeSeparators(chemin));
        return false;
    }
    QStringList gardees;
    // Lines are compared as the list shows them: blanks typed around a name by hand
    // do not keep a deleted doctor in the file.
    const QString cible = nom.trimmed().toUpper();
    for (const QString& l : *lignes)
        if (l.trimmed().toUpper() != cible)
            gardees << l;
    return remplacerParTemporaire(chemin, tmp, gardees, erreur);
}

bool medecinInscrit(const QString& cheminBase, const QString& nom)
{
    const auto lignes = lireLignesSiPresent(cheminDans(cheminBase, kFichierMedecins));
    // An unreadable file gives true, so a caller never treats the doctor as removed on a failed
    // read.
    if (!lignes.ok())
        return true;
    const QString cible = nom.trimmed().toUpper();
    return std::any_of(lignes->cbegin(), lignes->cend(),
                       [&](const QString& l) { return l.trimmed().toUpper() == cible; });
}

QString ligneMedecin(const QString& nom)
{
    // For example " Dupont " becomes "  DUPONT"; the trimming in the comparisons above drops these
    // two leading spaces again.
    return QStringLiteral("  ") + nom.trimmed().toUpper();
}

} // namespace calvora
