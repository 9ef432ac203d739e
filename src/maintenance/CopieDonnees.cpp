/*
 * Lists a folder's files by pattern, copies one file over another without ever leaving the target
 * half written, builds the report shown after the copy command, and checks a typed sub-folder
 * name. copierFichier writes to a sibling named after the target with ".copie" added, forces it to
 * disk, then renames it over the target through renommerDurablement. Any failure removes that
 * sibling and returns false, with a French reason put in erreur when it is given. A store in the
 * SQLite format is copied through copierEnLigne, not byte by byte. The other functions keep no
 * state.
 */
#include "maintenance/CopieDonnees.h"

#include "common/Erreurs.h"
#include "common/FichierTexte.h"
#include "store/LecteurJet.h"
#include "store/Sauvegardes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace calvora {

QStringList fichiersDuMotif(const QString& dossier, const QString& motif)
{
    QDir d(dossier);
    d.setNameFilters({motif});
    // Files only, no folders; without QDir::Hidden, hidden files are left out as well. An absent
    // or unreadable folder gives an empty list.
    d.setFilter(QDir::Files);
    d.setSorting(QDir::Name | QDir::IgnoreCase);
    return d.entryList();
}

namespace {
// An empty reason adds nothing, so a message never ends in an empty "(détail : )".
QString detail(const QString& texte)
{
    return texte.isEmpty() ? QString() : QStringLiteral(" (détail : %1)").arg(texte);
}
} // namespace

bool copierFichier(const QString& source, const QString& cible, QString* erreur)
{
    const auto echec = [&](const QString& texte) {
        if (erreur)
            *erreur = texte;
        return false;
    };
    // The copy is made beside cible, then renamed over it: cible is never missing, and
    // a failed copy leaves it as it was.
    const QString aCote = cible + QStringLiteral(".copie");
    // A sibling left by an earlier failed copy is removed first, so each copy starts from no file.
    QFile::remove(aCote);
    const auto mettreEnPlace = [&] {
        // A replaced file keeps its permissions (a store shared by a group stays writable).
        if (QFileInfo::exists(cible))
            QFile::setPermissions(aCote, QFile::permissions(cible));
        QString r;
        if (!renommerDurablement(aCote, cible, &r)) {
            QFile::remove(aCote);
            return echec(QStringLiteral("il ne peut pas être mis en place") + detail(r));
        }
        return true;
    };
    // A store may be written by another workstation during the copy, or hold half of a
    // commit that a stopped workstation left with its journal: its bytes are taken
    // under its read lock, through the engine, as for a safety copy.
    if (formatBase(source) == FormatBase::Sqlite) {
        // The sibling is opened and closed empty only to learn, with the system's reason, whether
        // the destination folder accepts new files before the engine copy is tried.
        QFile essai(aCote);
        if (!essai.open(QIODevice::WriteOnly))
            return echec(QStringLiteral("il ne peut pas être créé dans le dossier de destination") +
                         detail(essai.errorString()));
        essai.close();
        QString e;
        if (!copierEnLigne(source, aCote, &e)) {
            QFile::remove(aCote);
            return echec(QStringLiteral("la base n'a pas pu être copiée. ") + expliquerErreur(e, source));
        }
        if (!synchroniser(aCote)) {
            QFile::remove(aCote);
            return echec(QStringLiteral("l'écriture a échoué, le disque de destination est peut-être plein"));
        }
        return mettreEnPlace();
    }
    QFile src(source);
    if (!src.open(QIODevice::ReadOnly))
        return echec(QStringLiteral("le fichier ne peut pas être lu") + detail(src.errorString()));
    QFile dst(aCote);
    if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return echec(QStringLiteral("il ne peut pas être créé dans le dossier de destination") +
                     detail(dst.errorString()));
    bool ok = true;
    while (ok && !src.atEnd()) {
        // Blocks of 1 << 20 = 1,048,576 bytes; an empty block before the end, or a write shorter
        // than the block, ends the loop as a failure.
        const QByteArray bloc = src.read(1 << 20);
        ok = !bloc.isEmpty() && dst.write(bloc) == bloc.size();
    }
    // A read error is checked only after the loop. fsync puts the bytes on disk before the rename,
    // and the Unbuffered open leaves nothing in Qt's own buffer for it to miss.
    ok = ok && src.error() == QFileDevice::NoError && ::fsync(dst.handle()) == 0;
    // The reason is read while the file is still open, so it is the one for the failed write.
    const QString raison = dst.errorString();
    dst.close();
    if (!ok) {
        QFile::remove(aCote);
        return echec(QStringLiteral("l'écriture a échoué, le disque de destination est peut-être plein") +
                     detail(raison));
    }
    return mettreEnPlace();
}

QString rapportDeCopie(const QStringList& copies, const QStringList& gardes, const QStringList& echecs,
                       const QString& baseEnService, const QString& auDemarrage, const QString& remplacee)
{
    QString r = echecs.isEmpty() ? QStringLiteral("Copie des fichiers terminée !")
                                 : QStringLiteral("La copie des fichiers est incomplète.");
    // Each name goes on its own line, indented by two spaces: {"a", "b"} gives "\n  a\n  b".
    const auto liste = [](const QStringList& l) { return QStringLiteral("\n  ") + l.join(QStringLiteral("\n  ")); };
    r += QStringLiteral("\n\nFichiers copiés :") + (copies.isEmpty() ? QStringLiteral(" aucun") : liste(copies));
    if (!gardes.isEmpty())
        r += QStringLiteral("\n\nFichiers gardés tels quels dans la destination :") + liste(gardes);
    if (!echecs.isEmpty())
        r += QStringLiteral("\n\nFichiers non copiés :") + liste(echecs);
    if (!remplacee.isEmpty())
        r += QStringLiteral("\n\nLa base que la copie a remplacée est gardée dans la copie de sécurité %1 (menu "
                            "Options, « Restaurer une sauvegarde… »).")
                 .arg(remplacee);
    r += QStringLiteral("\n\nBase de données en service : ") + baseEnService;
    // Only given when the next start opens another folder than the one in service.
    if (!auDemarrage.isEmpty())
        r += QStringLiteral("\n\nCe poste y travaille jusqu'à la fermeture du programme. Au prochain démarrage, il "
                            "ouvrira de nouveau la base du dossier %1 : pour continuer dans le dossier copié, "
                            "choisissez « Changer le chemin de la base de données » dans le menu Options.")
                 .arg(auDemarrage);
    return r;
}

bool nomDeSousRepertoireValide(const QString& nom)
{
    // Blanks at both ends are ignored: " Calvora " is accepted, while " .. " is not, as it trims
    // to "..".
    const QString n = nom.trimmed();
    return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(QLatin1Char('/')) &&
           !n.contains(QLatin1Char('\\'));
}

} // namespace calvora
