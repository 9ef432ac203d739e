// Opening a store (a file or a server database), the session settings of a server
// connection and its reconnection, the waits for another workstation's lock, and the
// transactions every write goes through.
#include "store/StoreInterne.h"
#include "store/DialectePg.h"
#include "store/LecteurJet.h"
#include "store/Verrou.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <poll.h>

namespace calvora {

int g_attenteMaximale = 10000;
std::function<void(bool)> g_signalAttente;

Store::Store(sqlite3* db, QString chemin) : db_(db), chemin_(std::move(chemin)) {}

Store::Store(pg_conn* pg, QString description) : pg_(pg), description_(std::move(description)) {}

Store::~Store()
{
    // What this connection's lookups met is what the engine weighs at its close.
    if (db_)
        optimiser("PRAGMA optimize");
    sqlite3_close_v2(db_);
    if (pg_)
        PQfinish(pg_);
}

QString Store::description() const
{
    return pg_ ? description_ : QDir::toNativeSeparators(chemin_);
}

std::unique_ptr<Store> Store::ouvrirServeur(const QString& connexion, QString* erreur)
{
    const auto echec = [&](const QString& quoi) {
        if (erreur)
            *erreur = quoi;
        return nullptr;
    };
    PGconn* c = joindreServeur(connexion, true, erreur);
    if (!c)
        return nullptr;
    const QString nom = QStringLiteral("base %1 sur le serveur %2")
                            .arg(QString::fromUtf8(PQdb(c)),
                                 QString::fromUtf8(PQhost(c)).startsWith(QLatin1Char('/'))
                                     ? QStringLiteral("local")
                                     : QString::fromUtf8(PQhost(c)));
    std::unique_ptr<Store> s(new Store(c, nom));
    s->parametrerSession();
    const auto t = s->tables();
    if (!t.ok())
        return echec(s->derniereErreur());
    for (const char* requise : {"Labo", "Visite", "Passage", "Produit"})
        if (!t->contains(QLatin1String(requise)))
            return echec(s->erreur_.isEmpty()
                             ? QStringLiteral("La base %1 du serveur ne contient pas les tables de Calvora : copiez "
                                              "d'abord la base de la pratique vers le serveur (menu Options).")
                                   .arg(QString::fromUtf8(PQdb(c)))
                             : s->derniereErreur());
    // The functions and indexes of this version, on a database moved by an earlier one.
    // Several workstations may start together: the transaction's lock runs them one after
    // the other. A workstation whose user may not replace them still works with those in
    // place, which only an earlier version's slower search may be.
    // In the same look: whether an index an earlier version made is still there.
    static const QByteArray verifier = [] {
        QStringList anciens;
        for (const QString& n : indexDesVersionsPrecedentes())
            anciens << QStringLiteral("to_regclass('\"%1\"') IS NOT NULL").arg(n);
        return QStringLiteral("SELECT to_regprocedure('calvora_entier(text)') IS NOT NULL AND "
                              "to_regprocedure('calvora_contient(text,text)') IS NOT NULL AND "
                              "to_regclass('\"Visite_Medecin_Date\"') IS NOT NULL, "
                              "coalesce(obj_description(to_regprocedure('calvora_contient(text,text)'), 'pg_proc'), ''), "
                              "%1")
            .arg(anciens.join(QLatin1String(" OR ")))
            .toUtf8();
    }();
    Requete q(*s, verifier.constData());
    const bool enPlace = q.ligne() && q.texte(0) == QLatin1String("t");
    const bool anciensIndex = q.texte(2) == QLatin1String("t");
    if (!enPlace || numeroObjets(q.texte(1)) < numeroObjets(QString::fromLatin1(kVersionObjets))) {
        const bool ok = s->transaction([&] {
            for (const QString& o : objetsDuServeur())
                if (!s->executer(o.toUtf8().constData()))
                    return false;
            return true;
        });
        if (!ok && !enPlace)
            return echec(QStringLiteral("La base du serveur n'a pas pu être mise au format de cette version : ") +
                         s->derniereErreur());
    }
    if (anciensIndex)
        s->enleverAnciensIndex();
    return s;
}

void Store::enleverAnciensIndex()
{
    // An index drop locks the whole table, and every read of it would queue behind that
    // lock as long as a read under way (a backup) holds the table: each is dropped
    // CONCURRENTLY, which takes no such lock, and given up after a short wait for the
    // reads under way; the next start tries again. Nothing is said: the index only costs
    // room and time at each write.
    const auto envoyer = [&](const QByteArray& sql) {
        PGresult* r = PQexec(pg_, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    };
    envoyer("SET lock_timeout = 500");
    for (const QString& n : indexDesVersionsPrecedentes())
        if (!envoyer("DROP INDEX CONCURRENTLY IF EXISTS \"" + n.toUtf8() + '"'))
            break;
    envoyer("SET lock_timeout = " + QByteArray::number(g_attenteMaximale));
}

void Store::parametrerSession()
{
    // Sent as they are: a connection lost here again is not made again from here.
    const auto regler = [&](const QByteArray& sql) { PQclear(PQexec(pg_, sql.constData())); };
    // A write waits for another workstation's lock as long as on a store file, then fails.
    regler("SET lock_timeout = " + QByteArray::number(g_attenteMaximale));
    regler("SET application_name = 'Calvora'");
    // Each statement is planned with its values: the search pattern is then folded once,
    // not once per row, and a name's lookup uses the index its value allows.
    regler("SET plan_cache_mode = force_custom_plan");
    // Other workstations' changes to the visits (see modifieeAilleurs).
    regler(QByteArray("LISTEN ") + kCanalVisites);
}

QString Store::derniereErreur() const
{
    // The connection's own last word (a failed reconnection) is the latest news.
    if (connexionPerdue()) {
        const QString connexion = QString::fromUtf8(PQerrorMessage(pg_)).trimmed();
        return messageServeurInjoignable(description_, connexion.isEmpty() ? erreur_ : connexion);
    }
    return expliquerErreur(erreur_, chemin_);
}

bool Store::connexionPerdue() const
{
    return pg_ && PQstatus(pg_) == CONNECTION_BAD;
}

bool Store::retablirConnexion()
{
    if (!connexionPerdue())
        return pg_ != nullptr;
    if (enTransaction_)
        return false;
    PQreset(pg_);
    preparees_.clear();
    // The session's advisory locks went with it.
    publicationServeur_ = false;
    if (PQstatus(pg_) != CONNECTION_OK)
        return false;
    parametrerSession();
    return true;
}

PGconn* joindreServeur(const QString& connexion, bool utf8Exigee, QString* erreur)
{
    // Without a limit, a server whose packets are dropped, or that takes the connection
    // and never answers, holds the start for minutes without a word. The connection
    // string comes after the limit and so may set its own.
    const QByteArray delai = QByteArray::number(std::max(2, g_attenteMaximale / 1000));
    const QByteArray chaine = connexion.toUtf8();
    // A UTF-8 client as a parameter of the connection: a connection made again (PQreset)
    // keeps it.
    const char* const cles[] = {"connect_timeout", "client_encoding", "dbname", nullptr};
    const char* const valeurs[] = {delai.constData(), "UTF8", chaine.constData(), nullptr};
    PGconn* c = PQconnectdbParams(cles, valeurs, 1);
    QString refus;
    if (PQstatus(c) != CONNECTION_OK)
        refus = QStringLiteral("Le serveur de base de données n'a pas pu être joint avec « %1 » : vérifiez le nom du "
                               "serveur, de la base et de l'utilisateur, et que le serveur est en marche.\n"
                               "(détail : %2)")
                    .arg(connexion, QString::fromUtf8(PQerrorMessage(c)).trimmed());
    else if (utf8Exigee)
        refus = refusEncodage(QString::fromUtf8(PQdb(c)), QString::fromUtf8(PQparameterStatus(c, "server_encoding")));
    if (!refus.isEmpty()) {
        PQfinish(c);
        if (erreur)
            *erreur = refus;
        return nullptr;
    }
    // The server's notices ("already exists, skipping") are not for the user.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    return c;
}

sqlite3* connecter(const QString& chemin, int drapeaux, QString* erreur)
{
    sqlite3* db = nullptr;
    const int r = sqlite3_open_v2(chemin.toUtf8().constData(), &db, drapeaux, nullptr);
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


void Store::reglerAttenteMaximale(int millisecondes)
{
    g_attenteMaximale = millisecondes;
}

void Store::observerPlans(ObservateurPlans observateur)
{
    g_observateurPlans = std::move(observateur);
}

void Store::surAttenteLongue(std::function<void(bool)> signal)
{
    g_signalAttente = std::move(signal);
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

void Store::attendrePg()
{
    // A statement waits on the server for a lock another workstation holds (a booking,
    // a purge) up to lock_timeout: past a second the wait is shown, as the busy handler
    // does on a store file.
    QElapsedTimer t;
    t.start();
    while (PQisBusy(pg_)) {
        pollfd p{PQsocket(pg_), POLLIN, 0};
        const int r = ::poll(&p, 1, attenteSignalee_ ? -1 : int(std::max<qint64>(0, 1000 - t.elapsed())));
        if (r == 0 && !attenteSignalee_) {
            attenteSignalee_ = true;
            if (g_signalAttente)
                g_signalAttente(true);
        } else if (r < 0 && errno != EINTR) {
            return;
        } else if (r > 0 && !PQconsumeInput(pg_)) {
            return;
        }
    }
}

PGresult* Store::resultatSuivantPg()
{
    attendrePg();
    return PQgetResult(pg_);
}

void Store::viderPg()
{
    while (PGresult* r = resultatSuivantPg())
        PQclear(r);
    finAttente();
}

PGresult* Store::resultatPg()
{
    // As PQexec: the last result, or the first error (the statements after it are not run).
    PGresult* garde = nullptr;
    while (PGresult* r = resultatSuivantPg()) {
        if (garde && PQresultStatus(garde) == PGRES_FATAL_ERROR) {
            PQclear(r);
            continue;
        }
        PQclear(garde);
        garde = r;
    }
    finAttente();
    return garde;
}

void Store::finAttente()
{
    if (attenteSignalee_) {
        attenteSignalee_ = false;
        if (g_signalAttente)
            g_signalAttente(false);
    }
}

std::unique_ptr<Store> Store::ouvrir(const QString& chemin, QString* erreur, Format format)
{
    if (!QFileInfo(chemin).isFile()) {
        if (erreur)
            *erreur = QStringLiteral("fichier introuvable");
        return nullptr;
    }
    switch (QFileInfo(chemin).size() > 0 ? formatBase(chemin) : FormatBase::Sqlite) {
    case FormatBase::Jet:
        if (erreur)
            *erreur = QStringLiteral("le fichier %1 est une base Access (Jet) d'un ancien programme : Calvora la "
                                     "convertit au démarrage quand elle est sa base de données")
                          .arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    case FormatBase::Autre:
        if (erreur)
            *erreur = QStringLiteral("le fichier %1 n'est ni une base de Calvora (SQLite) ni une base Access (Jet)")
                          .arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    default:
        break;
    }
    sqlite3* db = connecter(chemin, SQLITE_OPEN_READWRITE, erreur);
    if (!db) {
        if (erreur)
            *erreur = expliquerErreur(*erreur, chemin);
        return nullptr;
    }
    std::unique_ptr<Store> s(new Store(db, chemin));
    // The store's own wait for the lock, which can tell how long it has waited.
    sqlite3_busy_handler(db, &Store::attendreVerrou, s.get());
    const auto t = s->tables();
    if (!t.ok()) {
        if (erreur)
            *erreur = s->derniereErreur();
        return nullptr;
    }
    for (const char* requise : {"Labo", "Visite", "Passage"}) {
        if (!t->contains(QLatin1String(requise))) {
            if (erreur)
                *erreur = s->erreur_.isEmpty() ? QStringLiteral("ce fichier n'est pas une base Calvora")
                                               : s->derniereErreur();
            return nullptr;
        }
    }
    if (format == Format::Tel)
        return s;
    // Rewriting the tables is an upgrade of the practice's data: the start makes it
    // after a safety copy and says so. Anywhere else it would be done unseen, without
    // a copy, and on a full disk leave a store every start fails to open.
    if (format == Format::Exige && !s->tablesAnterieures().isEmpty()) {
        if (erreur)
            *erreur = QStringLiteral("la base %1 a été enregistrée par une version précédente de Calvora : démarrez "
                                     "Calvora, qui la met au format de cette version après en avoir fait une copie de "
                                     "sécurité")
                          .arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    }
    // The tables, indexes and triggers of this version, on a store made by an earlier
    // one. A store that cannot be written cannot be read by this version either (its
    // lookups go through the name keys).
    if (!s->mettreSchemaAJour(format == Format::Mettre)) {
        if (erreur)
            *erreur = QStringLiteral("la base n'a pas pu être mise au format de cette version : ") +
                      s->derniereErreur();
        return nullptr;
    }
    // A store the program opens stays open all day: its statistics are brought up to
    // date once at the opening (every table looked at, as SQLite advises for a
    // long-lived connection; also after this version's indexes were made), then now
    // and then, and at the close. The plans do not depend on them (see visitesMois);
    // they keep the engine's choices informed as the store grows.
    s->optimiser("PRAGMA optimize=0x10002");
    return s;
}

void Store::optimiser(const char* pragma)
{
    if (!db_ || enTransaction_)
        return;
    // Another workstation's write lock makes it fail at once: it is tried again later.
    sansAttente_ = true;
    sqlite3_exec(db_, "PRAGMA analysis_limit=400", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
    sansAttente_ = false;
    optimisation_.start();
}

bool Store::executer(const char* sql)
{
    if (pg_) {
        const auto envoyer = [&] {
            PGresult* r = PQsendQuery(pg_, sql) ? resultatPg() : nullptr;
            const ExecStatusType etat = PQresultStatus(r);
            const bool ok = etat == PGRES_COMMAND_OK || etat == PGRES_TUPLES_OK;
            if (!ok)
                erreur_ = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg_)).trimmed();
            PQclear(r);
            return ok;
        };
        retablirConnexion();
        if (envoyer())
            return true;
        // A transaction that could not begin on a connection the server ended while it
        // was idle begins on a new one: nothing was done yet.
        if (enTransaction_ || !connexionPerdue() || qstrncmp(sql, "BEGIN", 5) != 0 || !retablirConnexion())
            return false;
        return envoyer();
    }
    char* msg = nullptr;
    const int r = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    finAttente();
    if (r != SQLITE_OK)
        erreur_ = QString::fromUtf8(msg);
    sqlite3_free(msg);
    return r == SQLITE_OK;
}

bool Store::transaction(const std::function<bool()>& travail)
{
    // Within a transaction already (a change of the store and of a shared file under
    // one lock), the work is part of it: it commits or rolls back with it.
    if (enTransaction_)
        return travail();
    // IMMEDIATE takes the write lock at once, so a second workstation waits here (busy
    // timeout) rather than failing halfway through. On a server, one lock of the
    // practice's, held to the end of the transaction, does the same: every check made
    // in it still holds at the commit.
    const auto annuler = [&] {
        const QString e = erreur_;
        executer("ROLLBACK");
        erreur_ = e;
        return false;
    };
    if (!executer(pg_ ? "BEGIN; SELECT pg_advisory_xact_lock(7340120)" : "BEGIN IMMEDIATE")) {
        // On a server the transaction is open once BEGIN has run, even when the wait for
        // the lock failed: left so, it would refuse every later statement.
        if (pg_ && PQtransactionStatus(pg_) != PQTRANS_IDLE)
            return annuler();
        return false;
    }
    // Until it ends, a connection lost on the way is not made again: the statements
    // left would run outside the transaction and its lock.
    enTransaction_ = true;
    const bool ok = travail() && executer("COMMIT");
    enTransaction_ = false;
    return ok || annuler();
}

bool Store::sousVerrou(const std::function<bool()>& travail)
{
    erreur_.clear();
    return transaction(travail);
}

bool modifierEnCommun(Store* base, const std::function<bool()>& travail, QString* erreur)
{
    if (!base)
        return travail();
    if (erreur)
        erreur->clear();
    if (base->sousVerrou(travail))
        return true;
    // The work's own failure says what failed; otherwise the lock was not had.
    if (erreur && erreur->isEmpty())
        *erreur = base->derniereErreur();
    return false;
}

} // namespace calvora
