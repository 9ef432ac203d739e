#include "doctors/Medecins.h"

#include "common/FichierTexte.h"
#include "store/RepertoireDonnees.h"

#include <QFileInfo>

namespace calvora {

std::optional<QStringList> lireMedecins(const QString& cheminBase)
{
    const QString chemin = cheminDans(cheminBase, kFichierMedecins);
    if (!QFileInfo::exists(chemin))
        return std::nullopt;
    return lireLignes(chemin).value_or(QStringList());
}

bool ajouterMedecinFichier(const QString& cheminBase, const QString& nom, QString* erreur)
{
    return ajouterLigne(cheminDans(cheminBase, kFichierMedecins), nom, erreur);
}

bool retirerMedecinFichier(const QString& cheminBase, const QString& nom, QString* erreur)
{
    const QString chemin = cheminDans(cheminBase, kFichierMedecins);
    const QString tmp = cheminDans(cheminBase, kFichierMedecinsTmp);
    const QStringList lignes = lireMedecins(cheminBase).value_or(QStringList());
    QStringList gardees;
    const QString cible = nom.toUpper();
    for (const QString& l : lignes)
        if (l.toUpper() != cible)
            gardees << l;
    return remplacerParTemporaire(chemin, tmp, gardees, erreur);
}

QString ligneMedecin(const QString& nom)
{
    return QStringLiteral("  ") + nom.toUpper();
}

} // namespace calvora
