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

#include <algorithm>
#include <optional>

namespace calvora {

namespace {

enum class Octets { Copies, Echec, AutreMoyen };

// The file's bytes as they are under the read lock just taken: while it is held no other
// connection can write to the file, so the bytes are one moment of the store, and a
// plain copy of them takes half the time of the engine's page-by-page copy. They are read
// through the engine's own handle of the file: a second descriptor opened and closed in
// this process would release the engine's locks on it.
Octets copierOctets(sqlite3* de, const QString& cible, QString* erreur)
{
    const auto valeur = [&](const char* sql) -> std::optional<QByteArray> {
        sqlite3_stmt* st = nullptr;
        std::optional<QByteArray> r;
        if (sqlite3_prepare_v2(de, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            r = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return r;
    };
    // A store written ahead in a log keeps its last commits outside the file.
    if (valeur("PRAGMA journal_mode").value_or("wal") == "wal")
        return Octets::AutreMoyen;
    const qint64 taillePage = valeur("PRAGMA page_size").value_or("0").toLongLong();
    const qint64 pages = valeur("PRAGMA page_count").value_or("0").toLongLong();
    sqlite3_file* fichier = nullptr;
    if (taillePage <= 0 || pages <= 0 ||
        sqlite3_file_control(de, "main", SQLITE_FCNTL_FILE_POINTER, &fichier) != SQLITE_OK || !fichier ||
        !fichier->pMethods)
        return Octets::AutreMoyen;
    QFile vers(cible);
    if (!vers.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (erreur)
            *erreur = vers.errorString();
        return Octets::Echec;
    }
    constexpr qint64 kMorceau = 4 << 20;
    QByteArray morceau(int(std::min(kMorceau, taillePage * pages)), Qt::Uninitialized);
    for (qint64 position = 0, total = taillePage * pages; position < total;) {
        const int n = int(std::min<qint64>(morceau.size(), total - position));
        if (fichier->pMethods->xRead(fichier, morceau.data(), n, position) != SQLITE_OK) {
            vers.remove();
            return Octets::AutreMoyen;
        }
        if (vers.write(morceau.constData(), n) != n) {
            if (erreur)
                *erreur = vers.errorString();
            vers.remove();
            return Octets::Echec;
        }
        position += n;
    }
    if (!vers.flush()) {
        if (erreur)
            *erreur = vers.errorString();
        vers.remove();
        return Octets::Echec;
    }
    return Octets::Copies;
}

} // namespace

bool copierEnLigne(const QString& source, const QString& cible, QString* erreur)
{
    sqlite3* de = connecter(source, SQLITE_OPEN_READONLY, erreur);
    if (!de)
        return false;
    // The read lock, taken by a first read: it also rolls back what a workstation that
    // stopped in the middle of a commit left in its journal.
    if (sqlite3_exec(de, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (erreur)
            *erreur = QString::fromUtf8(sqlite3_errmsg(de));
        sqlite3_close(de);
        return false;
    }
    const Octets octets = copierOctets(de, cible, erreur);
    sqlite3_exec(de, "COMMIT", nullptr, nullptr, nullptr);
    if (octets != Octets::AutreMoyen) {
        sqlite3_close(de);
        return octets == Octets::Copies;
    }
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
