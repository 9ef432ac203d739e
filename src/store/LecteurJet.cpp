#include "store/LecteurJet.h"
#include "store/Store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <mdbtools.h>
#include <sqlite3.h>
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
            *erreur = QStringLiteral("la base Access %1 ne peut pas être lue").arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%dT%H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
    mdb_set_bind_size(mdb, kTailleValeur);
    std::unique_ptr<LecteurJet> l(new LecteurJet);
    l->e_ = std::make_unique<Etat>();
    l->e_->mdb = mdb;
    l->e_->chemin = chemin;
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
            *erreur = QStringLiteral("la table %1 de la base Access est introuvable ou illisible").arg(table);
        return false;
    }
    const unsigned n = t->num_cols;
    std::vector<std::vector<char>> tampons(n, std::vector<char>(kTailleValeur + 1));
    std::vector<int> longueurs(n);
    for (unsigned i = 0; i < n; ++i)
        mdb_bind_column(t, int(i + 1), tampons[i].data(), &longueurs[i]);
    mdb_rewind_table(t);
    std::vector<MdbField> champs(MDB_MAX_COLS);
    while (mdb_fetch_row(t)) {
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
    return true;
}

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
            *erreur = QString::fromUtf8(sqlite3_errmsg(db));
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
            *erreur = e.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : e;
        sqlite3_finalize(st);
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok)
        QFile::remove(cheminSqlite);
    return ok;
}

} // namespace calvora
