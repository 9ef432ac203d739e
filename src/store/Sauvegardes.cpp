#include "store/Sauvegardes.h"

#include "common/Erreurs.h"
#include "common/FichierTexte.h"
#include "store/RepertoireDonnees.h"
#include "store/Store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace calvora {

bool copierEnLigne(const QString& source, const QString& cible, QString* erreur)
{
    sqlite3* de = connecter(source, SQLITE_OPEN_READONLY, erreur);
    if (!de)
        return false;
    sqlite3* vers = nullptr;
    bool ok = sqlite3_open_v2(cible.toUtf8().constData(), &vers, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
              SQLITE_OK;
    if (ok) {
        sqlite3_backup* b = sqlite3_backup_init(vers, "main", de, "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        sqlite3_backup_finish(b);
        if (!ok && erreur)
            *erreur = QString::fromUtf8(sqlite3_errmsg(vers));
    }
    sqlite3_close(vers);
    sqlite3_close(de);
    return ok;
}

QStringList sauvegardes(const QString& cheminBase)
{
    QDir d(cheminDans(cheminBase, kDossierSauvegardes));
    QStringList r;
    // The names sort by date and time.
    for (const QString& n : d.entryList({QStringLiteral("Quarvel *.mdb")}, QDir::Files, QDir::Name | QDir::Reversed))
        r << d.filePath(n);
    return r;
}

bool faireSauvegarde(const QString& cheminBase, QString* copie, QString* erreur)
{
    const QString dossier = cheminDans(cheminBase, kDossierSauvegardes);
    const auto echec = [&](const QString& detail) {
        if (erreur)
            *erreur = QStringLiteral("La copie de sécurité de la base n'a pas pu être faite dans %1. %2")
                          .arg(QDir::toNativeSeparators(dossier), expliquerErreur(detail, cheminDans(dossier, kBase)));
        return false;
    };
    if (!QDir().mkpath(dossier))
        return echec(QStringLiteral("cannot create folder"));
    const QString horodatage = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss.zzz"));
    QString nom = cheminDans(dossier, QStringLiteral("Quarvel %1.mdb").arg(horodatage));
    // "_" sorts after ".": a second copy of the same moment comes after the first.
    for (int n = 2; QFileInfo::exists(nom); ++n)
        nom = cheminDans(dossier, QStringLiteral("Quarvel %1_%2.mdb").arg(horodatage).arg(n));
    const QString aCote = nom + QStringLiteral(".tmp");
    QFile::remove(aCote);
    QString detail;
    if (!copierEnLigne(cheminDans(cheminBase, kBase), aCote, &detail) || !synchroniser(aCote) ||
        !renommerDurablement(aCote, nom, &detail)) {
        QFile::remove(aCote);
        return echec(detail);
    }
    const QStringList toutes = sauvegardes(cheminBase);
    for (int i = kSauvegardesGardees; i < toutes.size(); ++i)
        QFile::remove(toutes[i]);
    if (copie)
        *copie = nom;
    return true;
}

bool restaurerSauvegarde(const QString& cheminBase, const QString& copie, QString* erreur)
{
    if (!faireSauvegarde(cheminBase, nullptr, erreur))
        return false;
    const QString base = cheminDans(cheminBase, kBase);
    const QString aCote = base + QStringLiteral(".restauration");
    QFile::remove(aCote);
    QString detail;
    if (!copierEnLigne(copie, aCote, &detail) || !synchroniser(aCote)) {
        QFile::remove(aCote);
        if (erreur)
            *erreur = QStringLiteral("La sauvegarde %1 n'a pas pu être relue. %2")
                          .arg(QDir::toNativeSeparators(copie), expliquerErreur(detail, copie));
        return false;
    }
    // The store as it was is in the copy just made: the restored one simply takes its place.
    QFile::setPermissions(aCote, QFile::permissions(base));
    if (!renommerDurablement(aCote, base)) {
        QFile::remove(aCote);
        if (erreur)
            *erreur = QStringLiteral("La base %1 n'a pas pu être remplacée.").arg(QDir::toNativeSeparators(base));
        return false;
    }
    return true;
}

} // namespace calvora
