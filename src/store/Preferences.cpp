/*
 * Converts the four workstation preferences to and from one comma-separated line, and loads or
 * rewrites Vs.ini through the shared text-file helpers.
 */
#include "store/Preferences.h"

#include "common/FichierTexte.h"
#include "store/RepertoireDonnees.h"

#include <QFileInfo>
#include <QStringList>

namespace calvora {

QString Preferences::ligne() const
{
    return QStringLiteral("%1,%2,%3,%4").arg(optionMedecin).arg(optionHeure).arg(optionProduits).arg(optionListeLabos);
}

void Preferences::lire(const QString& ligne)
{
    const QStringList valeurs = ligne.split(QLatin1Char(','));
    // The targets follow the order ligne() writes, so a line written here reads back into the same
    // fields.
    std::uint8_t* cibles[] = {&optionMedecin, &optionHeure, &optionProduits, &optionListeLabos};
    for (int i = 0; i < 4; ++i) {
        if (i >= valeurs.size())
            return;
        bool ok = false;
        const int v = valeurs[i].trimmed().toInt(&ok);
        // Example: "3,x,1,2" sets only optionMedecin to 3, since the bad second value stops the
        // loop.
        if (!ok || v < 0 || v > 255)
            return;
        *cibles[i] = static_cast<std::uint8_t>(v);
    }
}

QString chargerPreferences(const QString& repProgramme, Preferences& p)
{
    const QString chemin = cheminDans(repProgramme, kFichierPreferences);
    if (!QFileInfo::exists(chemin)) {
        enregistrerPreferences(repProgramme, p);
        return {};
    }
    const auto lignes = lireLignes(chemin);
    if (!lignes.ok())
        return lignes.erreur();
    // Only the first line counts; an empty file leaves p unchanged.
    if (!lignes->isEmpty())
        p.lire(lignes->first());
    return {};
}

bool enregistrerPreferences(const QString& repProgramme, const Preferences& p, QString* erreur)
{
    return ecrireLignes(cheminDans(repProgramme, kFichierPreferences), {p.ligne()}, erreur);
}

} // namespace calvora
