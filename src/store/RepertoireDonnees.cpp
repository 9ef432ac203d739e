#include "store/RepertoireDonnees.h"
#include "store/ServeurPg.h"

#include "common/Dialogues.h"
#include "common/Erreurs.h"
#include "common/FichierTexte.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calvora {

QString cheminDans(const QString& dossier, const QString& nom)
{
    return QDir(dossier).filePath(nom);
}

namespace {
QString dossierUtilisateur(QStandardPaths::StandardLocation ou)
{
    // One name for all three programs, whatever each one's application name.
    const QString d = QDir(QStandardPaths::writableLocation(ou)).filePath(QStringLiteral("Calvora"));
    // The user's own folders (the parents ~/.config, ~/.local/share as the desktop
    // makes them): the files' names alone (a doctor's absences, his caps) say whom the
    // practice sees, so other accounts may not even list them. A folder the user made
    // himself, or shared with a group, is left as it is.
    if (!QFileInfo(d).exists() && QDir().mkpath(d))
        ::chmod(QFile::encodeName(d).constData(), 0700);
    return d;
}

bool ecrivable(const QString& dossier)
{
    return QFileInfo(dossier).isDir() && QFileInfo(dossier).isWritable();
}
} // namespace

QString dossierDuPoste(const QString& repProgramme)
{
    return ecrivable(repProgramme) ? repProgramme : dossierUtilisateur(QStandardPaths::GenericConfigLocation);
}

QString repertoireDonneesParDefaut(const QString& repProgramme)
{
    return ecrivable(repProgramme) ? QDir::cleanPath(repProgramme)
                                   : dossierUtilisateur(QStandardPaths::GenericDataLocation);
}

std::optional<QString> cheminDuFichierChemin(const QString& poste)
{
    const QString cfg = cheminDans(poste, kFichierChemin);
    if (!QFileInfo::exists(cfg))
        return std::nullopt;
    const auto lignes = lireLignes(cfg);
    if (!lignes.ok() || lignes->isEmpty())
        return QString();
    return cheminInscrit(poste, lignes->first());
}

QString cheminInscrit(const QString& poste, const QString& ligne)
{
    const QString lu = QDir::fromNativeSeparators(ligne.trimmed());
    // A path relative to the file's own folder: how a folder whose name Windows-1252
    // cannot hold is written (see resoudreRepertoireDonnees). Never relative to the
    // folder a program happens to be started from.
    if (!lu.isEmpty() && QDir::isRelativePath(lu))
        return QDir::cleanPath(QDir(poste).absoluteFilePath(lu));
    return lu;
}

QString dossierDeMirade(const QString& repProgramme)
{
    if (ecrivable(repProgramme))
        return repProgramme;
    const auto lu = cheminDuFichierChemin(dossierDuPoste(repProgramme));
    return lu && !lu->isEmpty() ? *lu : repertoireDonneesParDefaut(repProgramme);
}

QString resoudreRepertoireDonnees(const QString& repProgramme)
{
    const QString poste = dossierDuPoste(repProgramme);
    const QString cfg = cheminDans(poste, kFichierChemin);
    if (const auto lu = cheminDuFichierChemin(poste))
        return *lu;
    const QString chemin = repertoireDonneesParDefaut(repProgramme);
    // Everything this first run makes (the store, CheminBase.cfg, Vs.ini, the doctors'
    // files) is made under the data folder's rule, as on every later start.
    reglerMasqueDeCreation(chemin);
    const bool installe = chemin != QDir::cleanPath(repProgramme);
    information(installe ? QStringLiteral("Le chemin de la base de données est, par défaut, le dossier %1.")
                               .arg(QDir::toNativeSeparators(chemin))
                         : QStringLiteral("Le chemin de la base de données est, par défaut, le répertoire du programme."));
    dialogues().afficher({Icone::Aucune, kTitreProgramme,
                          QStringLiteral("Si vous voulez installer une version réseau, il vous faudra :\n"
                                         "\n"
                                         "1- Transférer les fichiers nécessaires dans un répertoire choisi du serveur.\n"
                                         "2- Définir le chemin de la base de données.\n"
                                         "\n"
                                         "(le tout à partir des menus dédiés)."),
                          Boutons::Ok, Reponse::Ok});
    // An installed program cannot keep its data beside it: the empty store it ships
    // starts the user's data folder.
    const QString livree = cheminDans(repProgramme, kBaseLivree);
    const QString base = cheminDans(chemin, kBase);
    if (installe && !QFileInfo::exists(base) && QFileInfo(livree).isFile() && QFile::copy(livree, base)) {
        donnerDroitsDeCreation(base);
        QFile::setPermissions(base, QFile::permissions(base) | QFileDevice::WriteOwner);
    }
    // The file is Windows-1252: a folder named with other characters (a Polish or Greek
    // name) is written relative to the file's folder, which its own name then carries.
    QString ecrit = QDir::toNativeSeparators(chemin);
    if (!representableEnWindows1252(ecrit)) {
        const QString relatif = QDir(poste).relativeFilePath(chemin);
        if (representableEnWindows1252(relatif))
            ecrit = relatif.isEmpty() ? QStringLiteral(".") : QDir::toNativeSeparators(relatif);
    }
    QString erreur;
    if (!ecrireLignes(cfg, {ecrit}, &erreur))
        critique(QStringLiteral("Le fichier %1 n'a pas pu être écrit : %2\n\nLe programme le redemandera à chaque "
                                "démarrage. Renommez le dossier %3 avec des lettres de l'alphabet latin, ou "
                                "choisissez un autre chemin de la base de données (menu Options).")
                     .arg(QDir::toNativeSeparators(cfg), erreur, QDir::toNativeSeparators(chemin)));
    return chemin;
}

bool baseLivreeEnAttente(const QString& repProgramme)
{
    // An installed program (a directory that cannot be written) ships its store for the
    // first run only, which copies it into the user's data folder.
    return QFileInfo::exists(cheminDans(repProgramme, kBaseLivree)) && ecrivable(repProgramme);
}

Installation installerBaseLivree(const QString& repProgramme, QString* erreur)
{
    const QString livree = cheminDans(repProgramme, kBaseLivree);
    const QString base = cheminDans(repProgramme, kBase);
    if (!baseLivreeEnAttente(repProgramme))
        return Installation::Rien;
    if (QFileInfo::exists(base))
        return Installation::AMettreAJour;
    QFile f(livree);
    if (!f.rename(base)) {
        if (erreur)
            *erreur = expliquerErreur(f.errorString(), base);
        return Installation::Echec;
    }
    donnerDroitsDeCreation(base);
    return Installation::Installee;
}

namespace {

// ancienne becomes what base holds now, base itself untouched: a hard link where the
// file system allows it (instant, whatever the size), a copy otherwise, then one
// rename over the previous ancienne.
bool garderAncienne(const QString& base, const QString& ancienne, QString* erreur)
{
    const QString aCote = ancienne + QStringLiteral(".tmp");
    QFile::remove(aCote);
    if (::link(QFile::encodeName(base).constData(), QFile::encodeName(aCote).constData()) != 0) {
        if (!QFile::copy(base, aCote) || !synchroniser(aCote)) {
            QFile::remove(aCote);
            if (erreur)
                *erreur = QStringLiteral("la base en service n'a pas pu être gardée sous le nom %1")
                              .arg(QDir::toNativeSeparators(ancienne));
            return false;
        }
    }
    QString r;
    if (!renommerDurablement(aCote, ancienne, &r)) {
        QFile::remove(aCote);
        if (erreur)
            *erreur = QStringLiteral("%1 ne peut pas être remplacé (%2)").arg(QDir::toNativeSeparators(ancienne), r);
        return false;
    }
    return true;
}

} // namespace

bool mettreEnPlace(const QString& nouvelle, const QString& base, const QString& ancienne, QString* erreur)
{
    const auto echec = [&](const QString& pourquoi) {
        if (erreur)
            *erreur = pourquoi;
        QFile::remove(nouvelle);
        return false;
    };
    if (!synchroniser(nouvelle))
        return echec(QStringLiteral("la nouvelle base %1 n'a pas pu être écrite sur le disque")
                         .arg(QDir::toNativeSeparators(nouvelle)));
    // The other workstations of a shared folder keep the access they had to the store.
    struct stat avant {};
    if (::stat(QFile::encodeName(base).constData(), &avant) == 0) {
        const QByteArray n = QFile::encodeName(nouvelle);
        if (::chown(n.constData(), uid_t(-1), avant.st_gid) != 0) {
            // Not a member of that group: the mode alone is kept.
        }
        ::chmod(n.constData(), avant.st_mode & 07777);
    }
    QString pourquoi;
    // (No store in place: what a crash in the middle of the older two-rename swap left.)
    if (QFileInfo::exists(base) && !garderAncienne(base, ancienne, &pourquoi))
        return echec(pourquoi);
    QString r;
    if (!renommerDurablement(nouvelle, base, &r))
        return echec(QStringLiteral("%1 ne peut pas être mis en place (%2)").arg(QDir::toNativeSeparators(base), r));
    return true;
}

QString nettoyerRestes(const QString& cheminBase)
{
    QString compteRendu;
    const QString compactee = cheminDans(cheminBase, kBaseCompactee);
    // Its rollback journal goes with it (never the store's own: that one puts back a
    // write cut short, the next time the store is opened).
    QFile::remove(compactee + QStringLiteral("-journal"));
    if (QFileInfo::exists(compactee) && QFile::remove(compactee))
        compteRendu = QStringLiteral("Une réparation de la base de données (Fendrel) avait été interrompue avant de "
                                     "remplacer la base : la base n'a pas été modifiée, et le fichier inachevé %1 "
                                     "a été supprimé.")
                          .arg(kBaseCompactee);
    for (const QString& nom : {kAncienneBase, kAncienneBaseFendrel})
        QFile::remove(cheminDans(cheminBase, nom + QStringLiteral(".tmp")));
    // A restore stopped before its rename: the copy it was reading in, as large as the
    // store, never to be used (the store in use was not touched).
    for (const QString& f : {kBaseRestauree, kBaseRestauree + QStringLiteral("-journal")})
        QFile::remove(cheminDans(cheminBase, f));
    // A conversion of a Jet store cut short: the Jet store itself was not touched.
    for (const QString& nom : {kBaseJetLue, kBaseJetVide, kBaseJetConvertie})
        for (const QString& f : {nom, nom + QStringLiteral("-journal")})
            QFile::remove(cheminDans(cheminBase, f));
    retirerBrouillons(cheminBase);
    return compteRendu;
}

void retirerBrouillons(const QString& dossier)
{
    // What a text file's rewrite (QSaveFile: the name, a dot, six letters) left when it
    // was killed or the disk filled. One ten minutes old is no other workstation's
    // rewrite in progress.
    static const QRegularExpression brouillon(QStringLiteral("^.+\\.(txt|ini|cfg)\\.[A-Za-z0-9]{6}$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QDateTime limite = QDateTime::currentDateTime().addSecs(-600);
    const QFileInfoList fichiers = QDir(dossier).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : fichiers)
        if (brouillon.match(f.fileName()).hasMatch() && f.lastModified() < limite)
            QFile::remove(f.absoluteFilePath());
}

namespace {
mode_t masquePour(const QString& dossier)
{
    struct stat d {};
    const bool groupe = ::stat(QFile::encodeName(dossier).constData(), &d) == 0 && (d.st_mode & S_IWGRP);
    return groupe ? 007 : 077;
}
} // namespace

void reglerMasqueDeCreation(const QString& cheminBase)
{
    ::umask(masquePour(cheminBase));
}

MasqueDuDossier::MasqueDuDossier(const QString& dossier) : avant_(::umask(masquePour(dossier))) {}

MasqueDuDossier::~MasqueDuDossier()
{
    ::umask(mode_t(avant_));
}

void donnerDroitsDeCreation(const QString& chemin)
{
    const mode_t masque = ::umask(0);
    ::umask(masque);
    ::chmod(QFile::encodeName(chemin).constData(), 0666 & ~masque);
}

QString verifierRepertoireDonnees(const QString& cheminBase)
{
    if (cheminBase.isEmpty())
        return QStringLiteral("Le fichier CheminBase.cfg du répertoire du programme ne contient aucun chemin.\n\n"
                              "Inscrivez-y le chemin complet du dossier des données, ou supprimez ce fichier : "
                              "Calvora le réécrira à son prochain démarrage, en prenant le dossier des données par "
                              "défaut.");
    // A relative path would name a different folder depending on where the program was
    // started from.
    if (QDir::isRelativePath(cheminBase))
        return QStringLiteral("Le chemin inscrit dans CheminBase.cfg n'est pas un chemin complet :\n%1\n\n"
                              "Choisissez de nouveau le répertoire des données (menu dédié), ou inscrivez son "
                              "chemin complet dans CheminBase.cfg.")
            .arg(QDir::toNativeSeparators(cheminBase));
    const QFileInfo dossier(cheminBase);
    if (!dossier.isDir())
        return QStringLiteral("Le répertoire des données est introuvable :\n%1\n\n"
                              "Vérifiez le chemin inscrit dans CheminBase.cfg, ou l'accès au serveur.")
            .arg(QDir::toNativeSeparators(cheminBase));
    // The practice's store is the file, or the server database Serveur.cfg names.
    if (!QFileInfo(cheminDans(cheminBase, kBase)).isFile() && !QFileInfo(cheminDans(cheminBase, kFichierServeur)).isFile())
        return QStringLiteral("Aucune base de données (%1) n'a été trouvée dans le répertoire des données :\n%2\n\n"
                              "Vérifiez le chemin inscrit dans CheminBase.cfg.")
            .arg(kBase, QDir::toNativeSeparators(cheminBase));
    return {};
}

} // namespace calvora
