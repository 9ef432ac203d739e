// Opening a store (a file or a server database), the session settings of a server
// connection and its reconnection, the waits for another workstation's lock, and the
// transactions every write goes through.
#include "store/StoreInterne.h"
#include "store/DialectePg.h"
#include "store/LecteurJet.h"
#include "store/Verrou.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>

namespace calvora {

int g_attenteMaximale = 10000;
std::function<void(bool)> g_signalAttente;

namespace {
quint64 prochaineIdentite()
{
    static std::atomic<quint64> n{0};
    return ++n;
}
} // namespace

Store::Store(sqlite3* db, QString chemin) : db_(db), chemin_(std::move(chemin))
{
    identite_ = prochaineIdentite();
    moteur_ = moteurSqlite(*this, db);
    brancherJournal();
}

Store::Store(pg_conn* pg, QString description)
    : pg_(pg), description_(std::move(description))
{
    identite_ = prochaineIdentite();
    moteur_ = moteurPg(*this, pg);
    brancherJournal();
}

Store::~Store()
{
    // What this connection's lookups met is what the engine weighs at its close.
    if (db_)
        optimiser("PRAGMA optimize");
    moteur_.reset();
}

QString Store::description() const
{
    return surServeur() ? description_ : QDir::toNativeSeparators(chemin_);
}

std::unique_ptr<Store> Store::ouvrirServeur(const QString& connexion, QString* erreur)
{
    const auto echec = [&](const QString& quoi) {
        if (erreur)
            *erreur = quoi;
        return nullptr;
    };
    pg_conn* c = joindreServeur(connexion, true, erreur);
    if (!c)
        return nullptr;
    std::unique_ptr<Store> s(new Store(c, descriptionServeur(c)));
    const auto t = s->tables();
    if (!t.ok())
        return echec(s->derniereErreur());
    for (const char* requise : {"Labo", "Visite", "Passage", "Produit"})
        if (!t->contains(QLatin1String(requise)))
            return echec(s->erreur_.isEmpty()
                             ? QStringLiteral("La base %1 du serveur ne contient pas les tables de Calvora : copiez "
                                              "d'abord la base de la pratique vers le serveur (menu Options).")
                                   .arg(baseDuServeur(c))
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
    const auto envoyer = [&](const QByteArray& sql) { return moteur_->envoyerSeul(sql.constData()); };
    envoyer("SET lock_timeout = 500");
    for (const QString& n : indexDesVersionsPrecedentes())
        if (!envoyer("DROP INDEX CONCURRENTLY IF EXISTS \"" + n.toUtf8() + '"'))
            break;
    envoyer("SET lock_timeout = " + QByteArray::number(g_attenteMaximale));
}

QString Store::derniereErreur() const
{
    // The connection's own last word (a failed reconnection) is the latest news.
    if (moteur_->connexionPerdue()) {
        const QString connexion = moteur_->motDeLaConnexion();
        return messageServeurInjoignable(description_, connexion.isEmpty() ? erreur_ : connexion);
    }
    return expliquerErreur(erreur_, chemin_);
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
    std::unique_ptr<Store> s = connecterFichier(chemin, false, erreur);
    if (!s) {
        if (erreur)
            *erreur = expliquerErreur(*erreur, chemin);
        return nullptr;
    }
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
    moteur_->envoyerSeul("PRAGMA analysis_limit=400");
    moteur_->envoyerSeul(pragma);
    sansAttente_ = false;
    optimisation_.start();
}

bool Store::executer(const char* sql)
{
    return moteur_->executer(sql, &erreur_);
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
    if (!executer(surServeur() ? "BEGIN; SELECT pg_advisory_xact_lock(7340120)" : "BEGIN IMMEDIATE")) {
        // On a server the transaction is open once BEGIN has run, even when the wait for
        // the lock failed: left so, it would refuse every later statement.
        if (moteur_->transactionLaisseeOuverte())
            return annuler();
        return false;
    }
    // Until it ends, a connection lost on the way is not made again: the statements
    // left would run outside the transaction and its lock.
    enTransaction_ = true;
    journal_.texteEcrit = 0;
    // The change the work made, if it wrote to the book, gets its sentence in the same
    // transaction (an undo has written its own).
    const auto phrase = [&] {
        const qint64 c = changementOuvert();
        return c <= 0 || journal_.texteEcrit == c || ecrireTexteChangement(c);
    };
    const bool ok = travail() && phrase() && executer("COMMIT");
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
