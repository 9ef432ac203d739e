// The store on a file: the SQLite engine behind the statement seam (Moteur.h), the
// connection every program sets up the same way, and the wait for another workstation's
// lock.
#include "store/Moteur.h"
#include "store/StoreInterne.h"

#include <QStringList>
#include <QThread>
#include <QVariant>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace calvora {

Store::ObservateurPlans g_observateurPlans;

// The statements prepared on a connection, kept once done for the next command that
// runs the same text: a click runs a handful of statements, and preparing each anew (the
// text parsed, the plan chosen) is a good part of what it costs. A statement is handed to
// one command at a time; one still in use is prepared a second time.
class StatementsPrets {
public:
    ~StatementsPrets() { vider(); }
    sqlite3_stmt* prendre(const char* sql)
    {
        const auto it = libres_.find(sql);
        if (it == libres_.end() || it->second.empty())
            return nullptr;
        sqlite3_stmt* st = it->second.back();
        it->second.pop_back();
        return st;
    }
    void rendre(sqlite3_stmt* st)
    {
        // Reset (its read over, the lock it held let go) and its values unbound.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        const char* sql = sqlite3_sql(st);
        auto it = ferme_ || !sql ? libres_.end() : libres_.find(sql);
        if (!ferme_ && sql && it == libres_.end() && libres_.size() < kTextes)
            it = libres_.emplace(sql, std::vector<sqlite3_stmt*>()).first;
        if (it == libres_.end() || it->second.size() >= 2)
            sqlite3_finalize(st);
        else
            it->second.push_back(st);
    }
    // Before the connection closes: a statement returned after is finalized at once.
    void vider()
    {
        ferme_ = true;
        for (auto& [sql, libres] : libres_)
            for (sqlite3_stmt* st : libres)
                sqlite3_finalize(st);
        libres_.clear();
    }

private:
    // The program's statements are a few hundred texts at most; texts made of values
    // (none should be) cannot fill the memory.
    static constexpr std::size_t kTextes = 512;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> libres_;
    bool ferme_ = false;
};

class RequeteSqlite final : public MoteurRequete {
public:
    RequeteSqlite(Store& s, sqlite3* db, sqlite3_stmt* st, std::shared_ptr<StatementsPrets> prets)
        : store_(s), db_(db), st_(st), prets_(std::move(prets))
    {
    }
    ~RequeteSqlite() override { prets_->rendre(st_); }

    void lierTexte(QByteArray u) override
    {
        sqlite3_bind_text(st_, ++index_, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        if (g_observateurPlans)
            liees_.push_back(QVariant(u));
    }
    void lierNul() override
    {
        sqlite3_bind_null(st_, ++index_);
        if (g_observateurPlans)
            liees_.push_back(QVariant());
    }
    void lierEntier(qint64 v) override
    {
        sqlite3_bind_int64(st_, ++index_, v);
        if (g_observateurPlans)
            liees_.push_back(QVariant(v));
    }
    // The engine hands each row over as it steps to it.
    void parLigne() override {}
    void recommencer() override
    {
        sqlite3_reset(st_);
        index_ = 0;
        liees_.clear();
        planDit_ = false;
    }

    Pas avancer() override
    {
        if (g_observateurPlans && !planDit_) {
            planDit_ = true;
            direPlan();
        }
        const int r = sqlite3_step(st_);
        store_.finAttente();
        if (r == SQLITE_ROW)
            return Pas::Ligne;
        return r == SQLITE_DONE ? Pas::Fin : Pas::Echec;
    }
    std::optional<QByteArrayView> octets(int col) const override
    {
        const auto* p = sqlite3_column_text(st_, col);
        if (!p)
            return std::nullopt;
        return QByteArrayView(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st_, col));
    }
    qint64 entier(int col) const override { return sqlite3_column_int64(st_, col); }

    bool lecture() const override { return sqlite3_stmt_readonly(st_) != 0; }
    void noterEcriture(qint64& changements, qint64& dernierNum) const override
    {
        changements = sqlite3_changes(db_);
        dernierNum = sqlite3_last_insert_rowid(db_);
    }
    QString erreur() const override { return QString::fromUtf8(sqlite3_errmsg(db_)); }

private:
    // The plan of this statement with the values bound so far, told to the observer.
    void direPlan()
    {
        const QByteArray sql = sqlite3_sql(st_);
        sqlite3_stmt* plan = nullptr;
        QStringList lignes;
        if (sqlite3_prepare_v2(db_, ("EXPLAIN QUERY PLAN " + sql).constData(), -1, &plan, nullptr) == SQLITE_OK) {
            for (int i = 0; i < int(liees_.size()); ++i) {
                const QVariant& v = liees_[std::size_t(i)];
                if (!v.isValid())
                    sqlite3_bind_null(plan, i + 1);
                else if (v.typeId() == QMetaType::LongLong)
                    sqlite3_bind_int64(plan, i + 1, v.toLongLong());
                else
                    sqlite3_bind_text(plan, i + 1, v.toByteArray().constData(), int(v.toByteArray().size()),
                                      SQLITE_TRANSIENT);
            }
            while (sqlite3_step(plan) == SQLITE_ROW)
                lignes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
        }
        sqlite3_finalize(plan);
        g_observateurPlans(QString::fromUtf8(sql), lignes);
    }

    Store& store_;
    sqlite3* db_;
    sqlite3_stmt* st_;
    int index_ = 0;
    // The values bound, kept only while plans are observed.
    std::vector<QVariant> liees_;
    bool planDit_ = false;
    std::shared_ptr<StatementsPrets> prets_;
};

class MoteurSqlite final : public Moteur {
public:
    MoteurSqlite(Store& s, sqlite3* db) : store_(s), db_(db)
    {
        // The store's own wait for the lock, which can tell how long it has waited.
        sqlite3_busy_handler(db_, &Store::attendreVerrou, &store_);
    }
    ~MoteurSqlite() override
    {
        prets_->vider();
        sqlite3_close_v2(db_);
    }

    std::unique_ptr<MoteurRequete> preparer(const char* sql, QString* erreur) override
    {
        if (sqlite3_stmt* st = prets_->prendre(sql))
            return std::make_unique<RequeteSqlite>(store_, db_, st, prets_);
        sqlite3_stmt* st = nullptr;
        const bool ok = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK;
        if (!ok && erreur)
            *erreur = QString::fromUtf8(sqlite3_errmsg(db_));
        store_.finAttente();
        if (!ok) {
            sqlite3_finalize(st);
            return nullptr;
        }
        return std::make_unique<RequeteSqlite>(store_, db_, st, prets_);
    }
    bool executer(const char* sql, QString* erreur) override
    {
        char* msg = nullptr;
        const int r = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
        store_.finAttente();
        if (r != SQLITE_OK && erreur)
            *erreur = QString::fromUtf8(msg);
        sqlite3_free(msg);
        return r == SQLITE_OK;
    }
    bool envoyerSeul(const char* sql) override { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool connexionPerdue() const override { return false; }
    QString motDeLaConnexion() const override { return {}; }
    // A transaction that failed to begin on a file is not open.
    bool transactionLaisseeOuverte() const override { return false; }
    qint64 versionDonnees(qint64 precedente) override
    {
        // The engine's count of the commits other connections made to the file: one page
        // read, from the cache when nothing changed.
        sqlite3_stmt* st = nullptr;
        qint64 version = precedente;
        if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return version;
    }

private:
    Store& store_;
    sqlite3* db_;
    std::shared_ptr<StatementsPrets> prets_ = std::make_shared<StatementsPrets>();
};

std::unique_ptr<Moteur> moteurSqlite(Store& s, sqlite3* db)
{
    return std::make_unique<MoteurSqlite>(s, db);
}

sqlite3* connecter(const QString& chemin, int drapeaux, QString* erreur)
{
    sqlite3* db = nullptr;
    // A connection is used by the thread that opened it alone: without the engine's
    // lock around each call, reading a column costs no lock taken and released, which
    // reads of tens of thousands of rows feel.
    const int r = sqlite3_open_v2(chemin.toUtf8().constData(), &db, drapeaux | SQLITE_OPEN_NOMUTEX, nullptr);
    if (r != SQLITE_OK) {
        if (erreur)
            *erreur = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("mémoire insuffisante");
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The data directory may sit on a network share used by several workstations: a
    // rollback journal works there (WAL needs shared memory), and a second workstation
    // waits for the lock instead of failing at once.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    // A commit is on the disk before it is reported: a power cut keeps every booking
    // that a workstation was told was saved. In rollback-journal mode the commit is the
    // journal's deletion, which FULL leaves in the system's cache: the cut could bring
    // the journal back and the next opening would roll the booking back. EXTRA syncs the
    // folder once the journal is gone.
    sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    enregistrerFonctions(db);
    return db;
}

std::unique_ptr<Store> Store::connecterFichier(const QString& chemin, bool lectureSeule, QString* erreur)
{
    sqlite3* db = connecter(chemin, lectureSeule ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, erreur);
    return db ? std::unique_ptr<Store>(new Store(db, chemin)) : nullptr;
}

int Store::attendreVerrou(void* store, int fois)
{
    auto* s = static_cast<Store*>(store);
    if (s->sansAttente_)
        return 0;
    // A wait that has just run out is not waited again by every read of the same
    // command: for a few seconds the next ones fail at once (and are reported), so
    // that the window does not freeze once per read.
    if (fois == 0 && s->abandon_.isValid() && s->abandon_.elapsed() < 3000)
        return 0;
    if (fois == 0)
        s->attente_.start();
    const qint64 ecoule = s->attente_.elapsed();
    if (ecoule >= g_attenteMaximale) {
        s->abandon_.start();
        return 0;
    }
    if (ecoule >= 1000 && !s->attenteSignalee_) {
        s->attenteSignalee_ = true;
        if (g_signalAttente)
            g_signalAttente(true);
    }
    // Short sleeps first (most locks are held for milliseconds), then longer ones.
    QThread::msleep(fois < 10 ? 2 : 20);
    return 1;
}

} // namespace calvora
