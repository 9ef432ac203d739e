#include "store/Sauvegardes.h"

#include "common/Erreurs.h"
#include "common/FichierTexte.h"
#include "store/ExamenBase.h"
#include "store/LecteurJet.h"
#include "store/RepertoireDonnees.h"
#include "store/Store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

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
    // The copy is written past the system's cache when the file system allows it: it is
    // not read again, and hundreds of megabytes of it would push the store's own pages
    // out of the cache. Its sync then has nothing left to write.
    const QByteArray nomCible = QFile::encodeName(cible);
    int vers = ::open(nomCible.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_DIRECT, 0666);
    bool direct = vers >= 0;
    if (!direct)
        vers = ::open(nomCible.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const auto echec = [&] {
        if (erreur)
            *erreur = QString::fromLocal8Bit(std::strerror(errno));
        if (vers >= 0)
            ::close(vers);
        ::unlink(nomCible.constData());
        return Octets::Echec;
    };
    if (vers < 0)
        return echec();
    // Direct writes want a buffer, a length and a position aligned on the device's
    // blocks; 4 KiB covers every common one.
    constexpr qint64 kAlignement = 4096;
    constexpr qint64 kMorceau = 8 << 20;
    const qint64 total = taillePage * pages;
    const std::size_t taille = std::size_t(std::min(kMorceau, (total + kAlignement - 1) / kAlignement * kAlignement));
    std::unique_ptr<char, decltype(&std::free)> morceau(static_cast<char*>(std::aligned_alloc(kAlignement, taille)),
                                                         &std::free);
    if (!morceau) {
        errno = ENOMEM;
        return echec();
    }
    const auto parLeCache = [&] {
        ::fcntl(vers, F_SETFL, ::fcntl(vers, F_GETFL) & ~O_DIRECT);
        direct = false;
    };
    for (qint64 position = 0; position < total;) {
        const qint64 n = std::min<qint64>(qint64(taille), total - position);
        if (fichier->pMethods->xRead(fichier, morceau.get(), int(n), position) != SQLITE_OK) {
            ::close(vers);
            ::unlink(nomCible.constData());
            return Octets::AutreMoyen;
        }
        if (direct && n % kAlignement != 0)
            parLeCache();
        for (qint64 fait = 0; fait < n;) {
            const ssize_t w = ::pwrite(vers, morceau.get() + fait, std::size_t(n - fait), position + fait);
            if (w < 0 && errno == EINTR)
                continue;
            // A file system that takes the flag but not the write: the cache, then.
            if (w < 0 && errno == EINVAL && direct) {
                parLeCache();
                continue;
            }
            if (w <= 0)
                return echec();
            fait += w;
        }
        position += n;
    }
    if (::close(vers) != 0) {
        vers = -1;
        return echec();
    }
    return Octets::Copies;
}

} // namespace

bool copierEnLigne(const QString& source, const QString& cible, QString* erreur)
{
    // Opened for writing, though nothing is written: a workstation stopped in the middle
    // of a commit leaves its journal beside the store, and only a connection that may
    // write rolls it back (a read-only one refuses the store). The copy then holds the
    // store as it was before that commit, never the half-written file. Opened as it is,
    // without the program's usual settings, so that a store left in write-ahead-log mode
    // by another tool still open on it is not switched back, a wait of its own.
    sqlite3* de = nullptr;
    if (sqlite3_open_v2(source.toUtf8().constData(), &de, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (erreur)
            *erreur = de ? QString::fromUtf8(sqlite3_errmsg(de)) : QStringLiteral("mémoire insuffisante");
        sqlite3_close(de);
        return false;
    }
    sqlite3_busy_timeout(de, 10000);
    // Set as on every connection of the programs (it changes nothing in the file). This
    // one commits nothing: a stopped commit it rolls back is rolled back on the first
    // read, before any setting applies, and a journal a power cut brought back would
    // only put back the same pages.
    sqlite3_exec(de, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    // The read lock, taken by a first read; the journal is dealt with there.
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
    if (ok)
        sqlite3_exec(vers, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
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

bool faireSauvegarde(const QString& cheminBase, QString* copie, QString* erreur, bool elaguer)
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
    // A readable file the engine does not read (an older program's store, in a folder a
    // data copy replaces it in) is kept byte for byte.
    const QString base = cheminDans(cheminBase, kBase);
    const auto copier = [&] {
        if (const FormatBase f = formatBase(base); f != FormatBase::Jet && f != FormatBase::Autre)
            return copierEnLigne(base, aCote, &detail);
        QFile f(base);
        if (f.copy(aCote))
            return true;
        detail = f.errorString();
        return false;
    };
    if (!copier() || !synchroniser(aCote) || !renommerDurablement(aCote, nom, &detail)) {
        QFile::remove(aCote);
        return echec(detail);
    }
    const QStringList toutes = elaguer ? sauvegardes(cheminBase) : QStringList();
    for (int i = kSauvegardesGardees; i < toutes.size(); ++i)
        QFile::remove(toutes[i]);
    if (copie)
        *copie = nom;
    return true;
}

bool restaurerSauvegarde(const QString& cheminBase, const QString& copie, QString* erreur)
{
    // The copy chosen is read first, into the folder of the store, and checked there:
    // a copy that cannot be read, or a file that is not a store of the program, leaves
    // everything as it was.
    const QString base = cheminDans(cheminBase, kBase);
    const QString aCote = cheminDans(cheminBase, kBaseRestauree);
    QFile::remove(aCote);
    QString detail;
    if (!copierEnLigne(copie, aCote, &detail) || !synchroniser(aCote)) {
        QFile::remove(aCote);
        // The copy is what failed to read, not the store in use: a copy cut short (a
        // full disk when it was made, a file brought on a key) is said as such.
        const QString d = detail.toLower();
        const bool abimee = d.contains(QLatin1String("malformed")) || d.contains(QLatin1String("corrupt")) ||
                            d.contains(QLatin1String("not a database"));
        if (erreur)
            *erreur = abimee ? QStringLiteral("La sauvegarde %1 est incomplète ou endommagée : elle ne peut pas être "
                                              "remise à la place de la base (détail : %2).\n\nChoisissez une autre "
                                              "sauvegarde.")
                                   .arg(QDir::toNativeSeparators(copie), detail)
                             : QStringLiteral("La sauvegarde %1 n'a pas pu être relue. %2")
                                   .arg(QDir::toNativeSeparators(copie), expliquerErreur(detail, copie));
        return false;
    }
    // Only a store of the program may take the store's place: a file of another layout
    // that merely has tables of the same names would be rewritten to this version's
    // layout, and the book would come back empty.
    if (const ExamenBase e = examinerBase(aCote); e.genre != GenreBase::Calvora) {
        QFile::remove(aCote);
        if (erreur)
            *erreur = QStringLiteral("Le fichier %1 n'est pas une sauvegarde utilisable de la base de rendez-vous "
                                     "(%2).\n\nChoisissez une autre sauvegarde.")
                          .arg(QDir::toNativeSeparators(copie), refusBase(copie, e, GenreBase::Calvora));
        return false;
    }
    {
        // A copy made before an upgrade is in the layout of its time: the copy read here,
        // not the one chosen, is brought to this version's.
        const auto lue = Store::ouvrir(aCote, &detail, Store::Format::Mettre);
        const QString defaut = lue ? lue->verifierIntegrite() : detail;
        if (!defaut.isEmpty()) {
            QFile::remove(aCote);
            if (erreur)
                *erreur = QStringLiteral("Le fichier %1 n'est pas une sauvegarde utilisable de la base de rendez-vous "
                                         "(%2).\n\nChoisissez une autre sauvegarde.")
                              .arg(QDir::toNativeSeparators(copie), defaut);
            return false;
        }
    }
    // The store as it is now joins the copies, none of which goes for it.
    if (!faireSauvegarde(cheminBase, nullptr, erreur, false)) {
        QFile::remove(aCote);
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
