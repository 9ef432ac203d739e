#include "store/LecteurJet.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>
#include <mdbtools.h>
#include <sqlite3.h>
#include <algorithm>
#include <vector>

namespace calvora {

FormatBase formatBase(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return FormatBase::Illisible;
    const QByteArray debut = f.read(32);
    if (debut.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return FormatBase::Sqlite;
    // The first page of a Jet file: a page type, then its engine's name.
    if (debut.size() >= 19 && (debut.mid(4, 15) == "Standard Jet DB" || debut.mid(4, 15) == "Standard ACE DB"))
        return FormatBase::Jet;
    return FormatBase::Autre;
}

struct LecteurJet::Etat {
    MdbHandle* mdb = nullptr;
    QString chemin;
};

namespace {
// Room for one column's value as libmdb gives it (memos included).
constexpr int kTailleValeur = 1 << 18;

bool systeme(MdbCatalogEntry* e)
{
    return mdb_is_system_table(e) || QByteArray(e->object_name).startsWith("MSys");
}
} // namespace

std::unique_ptr<LecteurJet> LecteurJet::ouvrir(const QString& chemin, QString* erreur)
{
    if (formatBase(chemin) != FormatBase::Jet) {
        if (erreur)
            *erreur = QStringLiteral("le fichier %1 n'est pas une base Access (Jet)").arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    }
    // The code pages libmdb converts from and to: UTF-8 for this program, Windows-1252
    // for the texts of a Jet 3 file (what a French Windows wrote), unless set otherwise.
    ::setenv("MDB_ICONV", "UTF-8", 1);
    ::setenv("MDB_JET3_CHARSET", "CP1252", 0);
    MdbHandle* mdb = mdb_open(QFile::encodeName(chemin).constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) {
        if (mdb)
            mdb_close(mdb);
        if (erreur)
            *erreur = QStringLiteral("la base Access %1 ne peut pas être lue : le fichier est coupé ou endommagé. "
                                     "Reprenez une copie complète et intacte du fichier.")
                          .arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    }
    // A Jet file is whole pages: anything else was cut short (a copy stopped half-way,
    // a full disk) and lacks rows that no table would report missing.
    const qint64 taille = QFileInfo(chemin).size();
    if (mdb->fmt->pg_size == 0 || taille % mdb->fmt->pg_size != 0) {
        mdb_close(mdb);
        if (erreur)
            *erreur = QStringLiteral("la base Access %1 est incomplète : le fichier a été coupé (%2 octets, ce qui ne "
                                     "fait pas un nombre entier de pages). Reprenez une copie complète du fichier.")
                          .arg(QDir::toNativeSeparators(chemin))
                          .arg(taille);
        return nullptr;
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%dT%H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
    mdb_set_bind_size(mdb, kTailleValeur);
    std::unique_ptr<LecteurJet> l(new LecteurJet);
    l->e_ = std::make_unique<Etat>();
    l->e_->mdb = mdb;
    l->e_->chemin = chemin;
    // The catalogue is itself a table: one read in part lists only some tables, and a
    // missing Labo would be taken for a file of another program.
    QString nonLu;
    if (!l->lire(QStringLiteral("MSysObjects"), [](const QVariantList&) {}, &nonLu)) {
        if (erreur)
            *erreur = QStringLiteral("la base Access %1 est endommagée : la liste de ses tables ne peut pas être lue "
                                     "en entier. Reprenez une copie complète et intacte du fichier.")
                          .arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    }
    return l;
}

LecteurJet::~LecteurJet()
{
    if (e_ && e_->mdb)
        mdb_close(e_->mdb);
}

int LecteurJet::version() const
{
    return e_->mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4;
}

QStringList LecteurJet::tables() const
{
    QStringList r;
    for (unsigned i = 0; i < e_->mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(e_->mdb->catalog, i));
        if (e->object_type == MDB_TABLE && !systeme(e))
            r << QString::fromUtf8(e->object_name);
    }
    return r;
}

namespace {
MdbTableDef* ouvrirTable(MdbHandle* mdb, const QString& table)
{
    MdbCatalogEntry* e = mdb_get_catalogentry_by_name(mdb, table.toUtf8().constData());
    if (!e || e->object_type != MDB_TABLE)
        return nullptr;
    MdbTableDef* t = mdb_read_table(e);
    if (t && !mdb_read_columns(t)) {
        mdb_free_tabledef(t);
        return nullptr;
    }
    return t;
}

MdbColumn* colonne(MdbTableDef* t, unsigned i)
{
    return static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
}

QVariant valeur(int type, const char* texte, bool nul)
{
    if (nul)
        return {};
    const QString s = QString::fromUtf8(texte);
    switch (type) {
    case MDB_BOOL:
        return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return s.toLongLong();
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_NUMERIC:
        return s.toDouble();
    case MDB_DATETIME:
        return QDateTime::fromString(s, Qt::ISODate);
    case MDB_TEXT:
    case MDB_MEMO:
        return s;
    default:
        return {}; // pictures and other binary values have no place in the store
    }
}
} // namespace

QStringList LecteurJet::colonnes(const QString& table) const
{
    QStringList r;
    MdbTableDef* t = ouvrirTable(e_->mdb, table);
    if (!t)
        return r;
    for (unsigned i = 0; i < t->num_cols; ++i)
        r << QString::fromUtf8(colonne(t, i)->name);
    mdb_free_tabledef(t);
    return r;
}

bool LecteurJet::lire(const QString& table, const std::function<void(const QVariantList&)>& ligne,
                      QString* erreur) const
{
    MdbHandle* mdb = e_->mdb;
    MdbTableDef* t = ouvrirTable(mdb, table);
    if (!t) {
        if (erreur)
            *erreur = QStringLiteral("la table %1 de la base Access %2 est introuvable ou illisible : le fichier est "
                                     "coupé ou endommagé. Reprenez une copie complète et intacte du fichier.")
                          .arg(table, QDir::toNativeSeparators(e_->chemin));
        return false;
    }
    const unsigned n = t->num_cols;
    std::vector<std::vector<char>> tampons(n, std::vector<char>(kTailleValeur + 1));
    std::vector<int> longueurs(n);
    for (unsigned i = 0; i < n; ++i)
        mdb_bind_column(t, int(i + 1), tampons[i].data(), &longueurs[i]);
    mdb_rewind_table(t);
    std::vector<MdbField> champs(MDB_MAX_COLS);
    // The walk ends quietly at the first page it cannot read: only the count the table
    // keeps of its rows tells a whole table from one cut short.
    const unsigned attendues = t->num_rows;
    unsigned lues = 0;
    while (mdb_fetch_row(t)) {
        if (++lues > attendues)
            break;
        // libmdb gives NULL and the empty text alike: the row's null mask tells them
        // apart. The row just read is the one before cur_row, on the page in pg_buf.
        std::vector<bool> nuls(n, false);
        int debut = 0;
        size_t taille = 0;
        if (t->cur_row > 0 && mdb_find_row(mdb, int(t->cur_row - 1), &debut, &taille) == 0) {
            const int nb = mdb_crack_row(t, debut & 0x1fff, taille, champs.data());
            for (int c = 0; c < nb && c < int(n); ++c)
                nuls[std::size_t(c)] = champs[std::size_t(c)].is_null;
        }
        QVariantList valeurs;
        for (unsigned i = 0; i < n; ++i) {
            const int type = colonne(t, i)->col_type;
            // A boolean's value is its null bit: never NULL.
            const bool nul = type != MDB_BOOL && nuls[i];
            valeurs << valeur(type, tampons[i].data(), nul);
        }
        ligne(valeurs);
    }
    mdb_free_tabledef(t);
    if (lues != attendues) {
        if (erreur)
            *erreur = QStringLiteral("la table %1 de la base Access %2 est endommagée : %3 lignes lues alors qu'elle en "
                                     "compte %4. Reprenez une copie complète et intacte du fichier.")
                          .arg(table, QDir::toNativeSeparators(e_->chemin))
                          .arg(lues > attendues ? QStringLiteral("plus de %1").arg(attendues) : QString::number(lues))
                          .arg(attendues);
        return false;
    }
    return true;
}

namespace jet_ici {

bool baseAccessLisible(const QString& chemin, QString* erreur)
{
    const auto lecteur = LecteurJet::ouvrir(chemin, erreur);
    if (!lecteur)
        return false;
    const QStringList tables = lecteur->tables();
    for (const QString& t : {QStringLiteral("Labo"), QStringLiteral("Visite")}) {
        if (!tables.contains(t, Qt::CaseInsensitive)) {
            if (erreur)
                *erreur = QStringLiteral("la base Access %1 n'a pas de table %2 : ce n'est pas une base de rendez-vous")
                              .arg(QDir::toNativeSeparators(chemin), t);
            return false;
        }
    }
    // Every table read to its end: a file cut short or damaged is refused here, before
    // anything is announced or replaced.
    for (const QString& t : tables) {
        if (!lecteur->lire(t, [](const QVariantList&) {}, erreur))
            return false;
    }
    return true;
}

bool convertirJetEnSqlite(const QString& jet, const QString& cheminSqlite, QString* erreur)
{
    auto lecteur = LecteurJet::ouvrir(jet, erreur);
    if (!lecteur)
        return false;
    QFile::remove(cheminSqlite);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(cheminSqlite.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        if (erreur)
            *erreur = QStringLiteral("le fichier de travail %1 n'a pas pu être créé : le dossier est peut-être en "
                                     "lecture seule, ou le disque plein (détail : %2)")
                          .arg(QDir::toNativeSeparators(cheminSqlite), QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, "PRAGMA journal_mode=OFF; BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString& table : lecteur->tables()) {
        if (!ok)
            break;
        QStringList cols;
        for (const QString& c : lecteur->colonnes(table))
            cols << identifiantSql(c);
        if (cols.isEmpty())
            continue;
        const QByteArray creer = QStringLiteral("CREATE TABLE %1 (%2)").arg(identifiantSql(table), cols.join(", ")).toUtf8();
        ok = sqlite3_exec(db, creer.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        const QByteArray inserer = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                       .arg(identifiantSql(table), QStringList(cols.size(), QStringLiteral("?")).join(", "))
                                       .toUtf8();
        ok = ok && sqlite3_prepare_v2(db, inserer.constData(), -1, &st, nullptr) == SQLITE_OK;
        QString e;
        ok = ok && lecteur->lire(
                       table,
                       [&](const QVariantList& v) {
                           if (!ok)
                               return;
                           sqlite3_reset(st);
                           for (int i = 0; i < v.size(); ++i) {
                               const QVariant& x = v[i];
                               if (x.isNull()) {
                                   sqlite3_bind_null(st, i + 1);
                               } else if (x.typeId() == QMetaType::LongLong || x.typeId() == QMetaType::Bool) {
                                   sqlite3_bind_int64(st, i + 1, x.toLongLong());
                               } else if (x.typeId() == QMetaType::Double) {
                                   sqlite3_bind_double(st, i + 1, x.toDouble());
                               } else {
                                   QString t = x.toString();
                                   if (x.typeId() == QMetaType::QDateTime) {
                                       const QDateTime d = x.toDateTime();
                                       t = d.time() == QTime(0, 0) ? d.date().toString(Qt::ISODate)
                                                                   : d.toString(Qt::ISODate);
                                   }
                                   const QByteArray u = t.toUtf8();
                                   sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                               }
                           }
                           ok = sqlite3_step(st) == SQLITE_DONE;
                       },
                       &e);
        if (!ok && erreur)
            *erreur = e.isEmpty() ? QStringLiteral("le fichier de travail %1 n'a pas pu être écrit : le disque est "
                                                   "peut-être plein (détail : %2)")
                                        .arg(QDir::toNativeSeparators(cheminSqlite), QString::fromUtf8(sqlite3_errmsg(db)))
                                  : e;
        sqlite3_finalize(st);
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok)
        QFile::remove(cheminSqlite);
    return ok;
}

Limites limitesPour(qint64 tailleFichier)
{
    // Reading a whole Jet file takes well under a second per megabyte and little memory
    // (libmdb reads page by page); a damaged catalogue that makes it loop goes past both.
    const qint64 mo = tailleFichier >> 20;
    Limites l{int(std::min<qint64>(20 + mo, 900)), (qint64(1) << 30) + 4 * tailleFichier};
    // For the tests, which show a file stopped at its limit without waiting for it.
    const int imposees = qEnvironmentVariableIntValue("CALVORA_JET_SECONDES");
    if (imposees > 0)
        l.secondes = imposees;
    return l;
}

} // namespace jet_ici

namespace {

QString programmeLecteurJet()
{
    const QString impose = qEnvironmentVariable("CALVORA_LECTEUR_JET");
    if (!impose.isEmpty())
        return impose;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("calvora-jet"));
}

// Runs the child on one file; its French sentence comes back on its output.
bool lancerLecteurJet(const QString& fichier, const QStringList& arguments, QString* erreur)
{
    const QString programme = programmeLecteurJet();
    QProcess p;
    // libmdb writes a warning for each odd value it meets: millions for a damaged file,
    // which would pile up here.
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(programme, arguments);
    if (!p.waitForStarted()) {
        if (erreur)
            *erreur = QStringLiteral("le programme qui lit les bases Access (%1) n'a pas pu être lancé. Réinstallez "
                                     "Calvora.")
                          .arg(QDir::toNativeSeparators(programme));
        return false;
    }
    // The child stops itself at its processor limit; the wall clock here only covers a
    // child that waits instead of working.
    const jet_ici::Limites limites = jet_ici::limitesPour(QFileInfo(fichier).size());
    if (!p.waitForFinished(limites.secondes * 3 * 1000 + 10000)) {
        p.kill();
        p.waitForFinished();
    }
    const QString dit = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    if (erreur) {
        if (p.exitStatus() == QProcess::NormalExit && !dit.isEmpty())
            *erreur = dit;
        else
            *erreur = QStringLiteral("la base Access %1 n'a pas pu être lue : sa lecture a été arrêtée parce qu'elle "
                                     "dépassait le temps ou la mémoire permis, ou a échoué. Le fichier est sans doute "
                                     "endommagé ; reprenez-en une copie intacte.")
                          .arg(QDir::toNativeSeparators(fichier));
    }
    return false;
}

} // namespace

bool baseAccessLisible(const QString& chemin, QString* erreur)
{
    return lancerLecteurJet(chemin, {QStringLiteral("verifier"), chemin}, erreur);
}

bool convertirJetEnSqlite(const QString& jet, const QString& cheminSqlite, QString* erreur)
{
    const bool ok = lancerLecteurJet(jet, {QStringLiteral("convertir"), jet, cheminSqlite}, erreur);
    // A child stopped half-way leaves its file behind.
    if (!ok)
        QFile::remove(cheminSqlite);
    return ok;
}

} // namespace calvora
