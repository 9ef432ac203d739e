#pragma once
// The seam between the store and its engines. The store's statements, and the reads and
// writes of every table above them, are written once; what the engine does with them
// (prepare, bind, step, read a column, word a failure, wait for another workstation's
// lock, find its connection lost) is done by one of two implementations: a store file
// (MoteurSqlite.cpp) or a server database (MoteurPg.cpp). Private to the store.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

struct sqlite3;
struct pg_conn;

namespace calvora {

class Store;

// Whether a statement of the store's text reads (its failure is then a failed read) before
// the engine has looked at it.
inline bool estUneLecture(const char* sql)
{
    return QByteArray(sql).trimmed().left(6).toUpper() == "SELECT";
}

// One statement on one engine.
class MoteurRequete {
public:
    enum class Pas { Ligne, Fin, Echec };

    virtual ~MoteurRequete() = default;

    // The values, in the order of the statement's parameters; a text in UTF-8.
    virtual void lierTexte(QByteArray utf8) = 0;
    virtual void lierNul() = 0;
    virtual void lierEntier(qint64 v) = 0;
    // The rows handed over as they arrive rather than once all have (see Requete::parLigne).
    virtual void parLigne() = 0;
    // The statement made ready to run again, with new values: a copy writes each row
    // with the one statement, prepared once.
    virtual void recommencer() = 0;

    // One step: a row is there, the statement is over, or it failed (erreur()).
    virtual Pas avancer() = 0;
    // A column of the row reached, as the engine holds it: UTF-8, null when NULL.
    virtual std::optional<QByteArrayView> octets(int col) const = 0;
    virtual qint64 entier(int col) const = 0;

    // Whether the statement only reads: its failure is then a failed read.
    virtual bool lecture() const = 0;
    // What the write that has just ended did: the rows it changed, and the number of the
    // row it added where the engine says one.
    virtual void noterEcriture(qint64& changements, qint64& dernierNum) const = 0;
    // The engine's words for the failure met.
    virtual QString erreur() const = 0;
};

// One connection's engine.
class Moteur {
public:
    virtual ~Moteur() = default;

    // A statement of the store's own text (never built from values). Null, with *erreur,
    // when the engine refuses it at once.
    virtual std::unique_ptr<MoteurRequete> preparer(const char* sql, QString* erreur) = 0;
    // Statements without values, run one after the other; false, with *erreur, at the
    // first that fails.
    virtual bool executer(const char* sql, QString* erreur) = 0;
    // A statement without values sent as it is, outside the store's account: no
    // reconnection, no wait shown, its failure noted nowhere. For the upkeep that gives
    // up at once rather than hold anyone (a store file's statistics, a server's old
    // indexes). Whether it ran.
    virtual bool envoyerSeul(const char* sql) = 0;

    // Whether the server or the network dropped the connection, and the connection's own
    // last word about it. A store file's never is.
    virtual bool connexionPerdue() const = 0;
    virtual QString motDeLaConnexion() const = 0;
    // Whether a transaction whose beginning failed was left open all the same, to be
    // rolled back before anything else can run.
    virtual bool transactionLaisseeOuverte() const = 0;

    // A number that changes when another connection (another workstation) commits a
    // change the lists show: a store file's count of such commits, a server's count of
    // the word it sent about the visits. precedente when it cannot be read.
    virtual qint64 versionDonnees(qint64 precedente) = 0;
};

// The engines, each on a connection it takes over (closed with it), for the store s.
std::unique_ptr<Moteur> moteurSqlite(Store& s, sqlite3* db);
std::unique_ptr<Moteur> moteurPg(Store& s, pg_conn* pg);

} // namespace calvora
