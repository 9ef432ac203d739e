#include "store/RepertoireDonnees.h"

#include "common/Dialogues.h"
#include "common/FichierTexte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace calvora {

QString cheminDans(const QString& dossier, const QString& nom)
{
    return QDir(dossier).filePath(nom);
}

QString resoudreRepertoireDonnees(const QString& repProgramme)
{
    const QString cfg = cheminDans(repProgramme, kFichierChemin);
    if (QFileInfo::exists(cfg)) {
        const auto lignes = lireLignes(cfg);
        if (!lignes || lignes->isEmpty())
            return {};
        return QDir::fromNativeSeparators(lignes->first().trimmed());
    }
    information(QStringLiteral("Le chemin de la base de données est, par défaut, le répertoire du programme."));
    dialogues().afficher({Icone::Aucune, kTitreProgramme,
                          QStringLiteral("Si vous voulez installer une version réseau, il vous faudra :\n"
                                         "\n"
                                         "1- Transférer les fichiers nécessaires dans un répertoire choisi du serveur.\n"
                                         "2- Définir le chemin de la base de données.\n"
                                         "\n"
                                         "(le tout à partir des menus dédiés)."),
                          Boutons::Ok, Reponse::Ok});
    const QString chemin = QDir::cleanPath(repProgramme);
    QString erreur;
    if (!ecrireLignes(cfg, {QDir::toNativeSeparators(chemin)}, &erreur))
        critique(QStringLiteral("Le fichier %1 n'a pas pu être écrit :\n%2").arg(cfg, erreur));
    return chemin;
}

Installation installerBaseLivree(const QString& repProgramme, QString* erreur)
{
    const QString livree = cheminDans(repProgramme, kBaseLivree);
    const QString base = cheminDans(repProgramme, kBase);
    if (!QFileInfo::exists(livree))
        return Installation::Rien;
    if (QFileInfo::exists(base))
        return Installation::AMettreAJour;
    QFile f(livree);
    if (!f.rename(base)) {
        if (erreur)
            *erreur = f.errorString();
        return Installation::Echec;
    }
    return Installation::Installee;
}

bool mettreEnPlace(const QString& nouvelle, const QString& base, const QString& ancienne, QString* erreur)
{
    const auto echec = [&](const QString& pourquoi) {
        if (erreur)
            *erreur = pourquoi;
        QFile::remove(nouvelle);
        return false;
    };
    if (QFileInfo::exists(ancienne) && !QFile::remove(ancienne))
        return echec(QStringLiteral("%1 ne peut pas être remplacé").arg(QDir::toNativeSeparators(ancienne)));
    if (!QFile::rename(base, ancienne))
        return echec(QStringLiteral("%1 ne peut pas être renommé").arg(QDir::toNativeSeparators(base)));
    if (!QFile::rename(nouvelle, base)) {
        // The store in use goes back rather than leave the data directory without one.
        QFile::rename(ancienne, base);
        return echec(QStringLiteral("%1 ne peut pas être mis en place").arg(QDir::toNativeSeparators(base)));
    }
    return true;
}

QString verifierRepertoireDonnees(const QString& cheminBase)
{
    if (cheminBase.isEmpty())
        return QStringLiteral("Le fichier CheminBase.cfg du répertoire du programme ne contient aucun chemin.");
    const QFileInfo dossier(cheminBase);
    if (!dossier.isDir())
        return QStringLiteral("Le répertoire des données est introuvable :\n%1\n\n"
                              "Vérifiez le chemin inscrit dans CheminBase.cfg, ou l'accès au serveur.")
            .arg(QDir::toNativeSeparators(cheminBase));
    if (!QFileInfo(cheminDans(cheminBase, kBase)).isFile())
        return QStringLiteral("Aucune base de données (%1) n'a été trouvée dans le répertoire des données :\n%2\n\n"
                              "Vérifiez le chemin inscrit dans CheminBase.cfg.")
            .arg(kBase, QDir::toNativeSeparators(cheminBase));
    return {};
}

} // namespace calvora
