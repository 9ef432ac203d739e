#pragma once
// Quarvel.mdb: the practice's store, an SQLite file with four tables whose columns sit
// at fixed positions (Num first). Every value reaches SQL as a bound parameter, so any
// name, quotes and wildcards included, is plain text. Text equality ignores letter
// case, accented letters included, through the NOCASE collation the programs register in place of SQLite's own.
// This is the only module that speaks to SQLite.
#include "common/Erreurs.h"
#include "common/Lu.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace calvora {

class VerrouBase;
class Moteur;

struct LigneLabo {
    qint64 num = 0;
    QString labo, nom, tel, telP;
    // Positions 5 to 14, in this order.
    QString email, adresse, communeVM, url, budget, mdp, laboratoire, libre1, libre2, libre3;
};

// The card's editable columns.
enum class ChampLabo { Nom, Tel, TelP, Email, Adresse, CommuneVM, Url, Budget, Mdp, Laboratoire };

struct LigneVisite {
    qint64 num = 0;
    QString medecin, labo, jour, mois, an, heure;
};

struct LignePassage {
    qint64 num = 0;
    QString labo, medecin;
    // Null when the allowance was never set.
    QString passage;
};

// What a write aimed at a row chosen on this workstation did. The row may have gone
// since it was chosen (another workstation removed it, or renamed it when its name is
// what the write goes by): the write is then refused and nothing is written.
class [[nodiscard]] Ecriture {
public:
    enum class Etat {
        Faite,
        Disparue,  // the row is no longer in the store
        Renommee,  // the row holds another name than the one the write was aimed at
        NomPris,   // the new name is another row's (letter case folded as everywhere)
        Echec,     // the engine failed: derniereErreur()
    };
    Ecriture(Etat e) : etat_(e) {}
    explicit operator bool() const { return etat_ == Etat::Faite; }
    Etat etat() const { return etat_; }

private:
    Etat etat_;
};

struct LigneProduit {
    qint64 num = 0;
    QString medecin, labo, delegue;
    QDate date;
    QString produit;
};

class Store {
public:
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens an existing store; never creates one. Null with *erreur set when the file
    // is missing, is not an SQLite file or lacks the tables.
    // What opening does to a store an earlier version wrote. Its tables are rewritten
    // only when asked (the start, after a safety copy, or a scratch copy nobody works
    // on); otherwise such a store is refused with a French sentence saying to start
    // Calvora. Indexes and triggers are always brought up to date: that rewrites no row.
    enum class Format { Exige, Mettre, Tel };
    static std::unique_ptr<Store> ouvrir(const QString& chemin, QString* erreur = nullptr, Format format = Format::Exige);
    // Whether the store file's tables are in an earlier version's layout; it is only read.
    static bool formatAnterieur(const QString& chemin);
    // Creates a new empty store at chemin (which must not exist).
    static bool creer(const QString& chemin, QString* erreur = nullptr);
    // The store of a PostgreSQL server database (a connection string: host=… dbname=…
    // user=…), whose tables a copy to the server made. Null with *erreur, a French
    // sentence, when the server cannot be reached or the database holds no practice.
    static std::unique_ptr<Store> ouvrirServeur(const QString& connexion, QString* erreur = nullptr);

    // The store file; empty for a server store.
    QString chemin() const { return chemin_; }
    bool surServeur() const { return pg_ != nullptr; }
    // Which store this is, for the user: the file's path, or the database and its server.
    QString description() const;
    // This object's own number, never given to another in the process: a store put back
    // or replaced by a command is another object, whatever address it lands at.
    quint64 identite() const { return identite_; }
    // What the last failing call met.
    // The last failure as a French sentence, the engine's own text as a detail.
    // A server that cannot be reached is said as such, whatever statement met it.
    QString derniereErreur() const;
    // How many reads have failed on this store so far. Each reader returns its failure
    // (a Lu), and the count lets a command that made many reads say the failure once
    // (see LecturesSurveillees and Lectures). Failed writes are not counted: their
    // command reports them.
    int nombreEchecs() const { return echecs_; }
    // Whether another connection (another workstation) wrote to the store since the
    // last call (on a server: to the visits, the laboratories or the allowances); the
    // first call only takes note.
    bool modifieeAilleurs();

    // While another workstation holds the lock, a statement waits for it up to this
    // long, then fails; a server that does not answer is waited for as long.
    static void reglerAttenteMaximale(int millisecondes);
    // Each statement run on a store file, told with the plan the engine chose for it (the
    // lines of EXPLAIN QUERY PLAN, for the values it was given), before it runs: how a
    // check sees which index every lookup reads. Empty: none told (the default).
    using ObservateurPlans = std::function<void(const QString& instruction, const QStringList& plan)>;
    static void observerPlans(ObservateurPlans observateur);
    // Told true when a wait for the lock has lasted about a second (time to show that
    // the program is waiting), false when that wait is over.
    static void surAttenteLongue(std::function<void(bool)> signal);

    // --- Labo
    // Every reader returns the rows or, when the store could not be read, the failure
    // told in French (messageLectureBase): never an empty result in its place.
    Lu<std::vector<LigneLabo>> labos();
    // The same rows with their number, name and representative's name only (what the
    // lists show), the rest of each card left empty.
    Lu<std::vector<LigneLabo>> nomsLabos();
    Lu<std::optional<LigneLabo>> laboParNom(const QString& labo);
    Lu<std::optional<LigneLabo>> laboParNum(qint64 num);
    Lu<std::vector<LigneLabo>> labosParDelegue(const QString& nom);
    // The representatives' names, one per laboratory in the order of the laboratories
    // (a blank name included), without the rest of the cards.
    Lu<QStringList> nomsDelegues();
    // New row with Labo = labo and Nom = "Nom_Labo_" + its Num; the Num, or -1.
    // Refused (-1, *nomPris set) when another row has that name, letter case folded:
    // checked under the write lock, so that two workstations adding one name at the
    // same moment do not make one laboratory twice.
    qint64 ajouterLabo(const QString& labo, bool* nomPris = nullptr);
    // Disparue when the row is gone.
    Ecriture majChampLabo(qint64 num, ChampLabo champ, const QString& valeur);
    // The laboratory of row num, named ancien when it was chosen, takes the name
    // nouveau, and its Visite and Passage rows with it, under the write lock. Refused
    // when the row is gone or holds another name by now (another workstation removed or
    // renamed it), and when nouveau is another laboratory's name: two rows under one
    // name would be one laboratory for good, their visits and allowances mixed.
    // copieAvant (a safety copy; a store file only) runs under that lock once the
    // change is certain, before anything is written: a refused change makes none.
    Ecriture renommerLabo(qint64 num, const QString& ancien, const QString& nouveau,
                          const std::function<bool()>& copieAvant = {});
    // The Labo row num, named labo when it was chosen, and the Visite and Passage rows
    // of that name; Produit rows stay. Refused as a rename is when the row is gone or
    // was renamed meanwhile; copieAvant as for a rename.
    Ecriture supprimerLabo(qint64 num, const QString& labo, const std::function<bool()>& copieAvant = {});

    // --- Visite (all in stored order)
    Lu<std::vector<LigneVisite>> visitesMedecin(const QString& medecin);
    Lu<std::vector<LigneVisite>> visitesMois(const QString& medecin, const QString& an, const QString& mois);
    // The doctor's visits of a month counted by their Jour text, in that text's order.
    Lu<std::vector<std::pair<QString, int>>> compterVisitesParJour(const QString& medecin, const QString& an,
                                                                   const QString& mois);
    Lu<std::vector<LigneVisite>> visitesJour(const QString& medecin, const QString& jour, const QString& mois,
                                             const QString& an);
    Lu<std::vector<LigneVisite>> visitesLaboMedecin(const QString& labo, const QString& medecin);
    // The doctor's visits whose year, month and day, as numbers, are those of jour.
    Lu<std::vector<LigneVisite>> visitesMedecinDuJour(const QString& medecin, const QDate& jour);
    // A visit's date as the engine reads its three texts as numbers ("05" and "5" are 5).
    struct CleDate {
        qint64 an = 0, mois = 0, jour = 0;
        auto operator<=>(const CleDate&) const = default;
    };
    // The doctor's visits dated before avant, newest first, by whole days: at least
    // nombre rows unless there are no more; the rows of one day in stored order, the
    // last first. *cles gets each row's date (nothing when the read fails).
    Lu<std::vector<LigneVisite>> visitesMedecinAvant(const QString& medecin, const CleDate& avant, int nombre,
                                                     std::vector<CleDate>* cles);
    // The mirror: the doctor's visits dated after apres (from the oldest when there is
    // none), oldest first, by whole days; the rows of one day in stored order, the first
    // first. *cles as above.
    Lu<std::vector<LigneVisite>> visitesMedecinApres(const QString& medecin, const std::optional<CleDate>& apres,
                                                     int nombre, std::vector<CleDate>* cles);
    // How many of the doctor's visits are dated before avant, counted on his date index.
    Lu<int> compterVisitesMedecinAvant(const QString& medecin, const CleDate& avant);
    Lu<int> compterVisitesLaboMedecinAn(const QString& labo, const QString& medecin, const QString& an);
    qint64 ajouterVisite(const LigneVisite& v);
    // Whether the laboratory already sees the doctor on the visit's day (the time plays
    // no part).
    Lu<bool> visiteExiste(const LigneVisite& v);
    // Runs travail under the write lock every workstation's booking takes. The data
    // directory's shared text files (the catalogue, the doctors) are read and written
    // again under it, one workstation at a time, so that no change another made in
    // between is written over. False when travail fails or the lock could not be had.
    bool sousVerrou(const std::function<bool()>& travail);

    // A booking checked and written under one write lock, so that two workstations
    // saving together cannot both pass a rule that allows one visit.
    struct Reservation {
        // Disparu: the laboratory, or the doctor, is gone (removed or renamed on another
        // workstation since it was chosen here).
        enum class Etat { Enregistree, Doublon, Refusee, Disparu, Erreur };
        Etat etat = Etat::Erreur;
        // The laboratory's visits with the doctor that year before this one, and their
        // allowance (null when none is set), as read under the lock.
        int nombre = 0;
        QString passage;
    };
    // Refused when presents() says the laboratory or the doctor is gone (Disparu), when
    // the same laboratory already sees the doctor that day (Doublon) or when
    // accepter(nombre, passage) says no (Refusee); nothing is written then. Both run
    // under the lock, and may read the store.
    Reservation reserverVisite(const LigneVisite& v, const std::function<bool(int, const QString&)>& accepter,
                               const std::function<bool()>& presents = {});
    // Many visits in one transaction (all or none).
    bool ajouterVisites(const std::vector<LigneVisite>& visites);
    // Deletes the first matching visit; false when none matched (or on failure: see
    // derniereErreur()).
    bool supprimerVisite(const QString& jour, const QString& mois, const QString& an, const QString& labo,
                         const QString& medecin);
    // Deletes the visit row num, when it is still one of this laboratory with this
    // doctor; false when it is gone (or on failure: see derniereErreur()).
    bool supprimerVisiteNum(qint64 num, const QString& labo, const QString& medecin);

    // --- Passage
    // One row per (labo, medecin) pair, Passage left unset.
    bool ajouterPassages(const std::vector<std::pair<QString, QString>>& paires);
    Lu<std::optional<LignePassage>> passage(const QString& labo, const QString& medecin);
    bool fixerPassage(qint64 num, const QString& valeur);
    // The allowance of the laboratory of row numLabo, under whatever name it has now,
    // for each of these doctors, their Passage rows made where missing; all or nothing,
    // under the write lock. Disparue when that laboratory is gone: no row is made for a
    // name that no laboratory has.
    // inscrit (when given) says, under the write lock, whether a doctor is still listed:
    // one deleted on another workstation meanwhile gets no row (a row would bring him
    // back to a doctor added later under his name); his name goes to *partis.
    Ecriture accorderPassages(qint64 numLabo, const QStringList& medecins, const QString& valeur,
                              const std::function<bool(const QString&)>& inscrit = {}, QStringList* partis = nullptr);
    Lu<std::vector<LignePassage>> passages();

    // --- The year's review (one statement each, whatever the number of laboratories)
    struct BilanLu {
        // The year's visits by laboratory: how many fall before the day given, and how
        // many in all. One line per spelling of the name, to be added up; on a store
        // file for every doctor at once, one line per laboratory's key (the folded
        // name; the laboratories' own rows below give it its spelling).
        struct Visites {
            QString labo;
            int avant = 0, total = 0;
        };
        std::vector<Visites> visites;
        // The allowance rows of the doctor (every row without a doctor), in no order.
        std::vector<LignePassage> passages;
        // Every laboratory of the Labo table, by its name; on a store file, its key (the
        // folded name) beside it, in the same order.
        QStringList labos, clesLabos;
        // On a store file for every doctor: the visits' lines name a laboratory that has a
        // card by its key, the others as one of their visits spells them.
        bool visitesParCle = false;
        // The year's visits by month, January first, as compterVisitesParMois counts them.
        std::array<int, 12> mois{};
        // Read on a server: names are one laboratory (or doctor) where its collation
        // takes them for one, as its booking does, not only where their letter case is.
        bool serveur = false;
    };
    // For the year an (the An text as stored), the doctor medecin (empty: every doctor),
    // the visits before the day jour counted apart. All in one read: on a server, one
    // statement that goes through the year's visits once.
    Lu<BilanLu> lireBilan(const QString& an, const QString& medecin, const QDate& jour);
    // The year's visits of the doctor (empty: every doctor) by month, January first; a
    // month text that is no month (0, 13) is not counted.
    Lu<std::array<int, 12>> compterVisitesParMois(const QString& an, const QString& medecin);

    // --- Doctors
    // The doctors the visits and allowances name, once each (letter case folded), in
    // alphabetical order, blanks around them taken away.
    Lu<QStringList> medecinsNommes();
    // Visite and Passage rows of the doctor; Produit rows stay.
    bool supprimerMedecin(const QString& medecin);

    // --- Produit
    Lu<std::vector<LigneProduit>> produits();
    qint64 ajouterProduit(const LigneProduit& p);
    // The first row of a laboratory, doctor and day.
    Lu<std::optional<LigneProduit>> produitVisite(const QString& labo, const QString& medecin, const QDate& date);
    // The row of that number, whatever names it holds now.
    Lu<std::optional<LigneProduit>> produitNumero(qint64 num);
    bool majProduit(qint64 num, const LigneProduit& p);
    bool supprimerProduit(qint64 num);
    Lu<std::vector<LigneProduit>> produitsMedecin(const QString& medecin);
    // The doctor's rows dated before avant (all of them when avant is empty), newest
    // first, by whole days: at least nombre rows unless there are no more. Rows whose
    // date is not a date come last, in one block.
    // *dates gets each row's date as stored (nothing when the read fails).
    Lu<std::vector<LigneProduit>> produitsMedecinAvant(const QString& medecin, const QString& avant, int nombre,
                                                       QStringList* dates);
    // The mirror: the doctor's rows dated after apres (from the first when there is
    // none), oldest first, by whole days; the rows whose date is not a date come first,
    // in one block, dated "".
    Lu<std::vector<LigneProduit>> produitsMedecinApres(const QString& medecin, const std::optional<QString>& apres,
                                                       int nombre, QStringList* dates);
    // How many rows the doctor's products history holds, counted on his date index.
    Lu<int> compterProduitsMedecin(const QString& medecin);
    Lu<std::vector<LigneProduit>> produitsDelegue(const QString& delegue, const QString& medecin);
    Lu<std::vector<LigneProduit>> produitsLabo(const QString& labo, const QString& medecin);
    // Rows of the doctor whose products hold texte (letter case folded; "%", "_" and
    // "*" are plain characters).
    Lu<std::vector<LigneProduit>> chercherProduits(const QString& texte, const QString& medecin);

    // Deletes every visit of the year (An equal to the text as given); how many went, -1
    // on failure. On a store file, copieAvant (when given) runs under the purge's write
    // lock, the store still as it was: the purge goes on only when it returns true. It
    // is not run when the year has no visit.
    int purgerAnnee(const QString& an, const std::function<bool()>& copieAvant = {});

    // --- Publication to the doctors' calendars on a calendar server
    // Once publication is set, the store's own triggers queue every visit written, by
    // any workstation; any workstation sends what waits and notes what the server holds.
    struct VisiteAPublier {
        qint64 num = 0;
        // Drawn again at each write of the visit.
        QString jeton;
    };
    // The visits waiting, those written one by one first (a booking, a move, a removal:
    // what a doctor may look for now), then those of the book's walk below, newest
    // first; none of exclues (those on their way, or failed this round).
    Lu<std::vector<VisiteAPublier>> visitesAPublier(int nombre, const QSet<qint64>& exclues = {});
    // The visits waiting, and those of the window the book's walk has yet to reach.
    Lu<qint64> compterAPublier();
    // The settings (their digest) the whole book was last queued for; empty when
    // publication is not set.
    Lu<QString> reglagePublie();
    // Publication set for reglage, of the visits dated from depuis on: when the store's
    // differs, the book is to be walked again, from its newest visit to its oldest (each
    // visit of the window queued as the walk reaches it, prendreDuLivre), the events of
    // visits gone since are queued, and reglage noted, in one transaction under the write
    // lock (two workstations doing it together walk the book once). An empty reglage
    // stops the queue and forgets it; what the server holds stays noted.
    bool fixerReglagePublie(const QString& reglage, const QDate& depuis = {});
    // The next step of the walk: nombre visits read below where it stands (a few times
    // that when none is of the window), those of the window queued. How many were read
    // (0: the walk is over), -1 on failure.
    int prendreDuLivre(int nombre);
    struct EvenementPublie {
        // The event's address on the server, its ETag, the digest of what it says.
        QString ressource, etag, empreinte;
        int sequence = 0;
        // Its visit was purged with its year: the event is the doctor's past, left as it is.
        bool purge = false;
    };
    Lu<std::optional<EvenementPublie>> evenementPublie(qint64 num);
    // Notes what the server now holds of each visit (nothing, when e is empty) and takes
    // it off the queue unless it was written again since its jeton was read; a batch of
    // answers in one transaction (one durable commit).
    struct NotePublication {
        qint64 num = 0;
        QString jeton;
        std::optional<EvenementPublie> e;
    };
    bool noterPublications(const std::vector<NotePublication>& notes);
    Lu<std::optional<LigneVisite>> visiteParNum(qint64 num);
    // What a look at the server found: an event of visit num at ressource, with its
    // ETag. One the store has no note of (a store put back from a copy, or that lost its
    // notes) is noted and its visit queued, so that it is brought to what the book says
    // or removed; one changed on the server since it was noted has its visit queued.
    struct EvenementTrouve {
        qint64 num = 0;
        QString ressource, etag;
    };
    // agenda: the address every event of that calendar's listing starts with; trouves:
    // one part of the listing of the window's events (a long listing comes in parts).
    // *remis: how many events changed there are to be put back as the book says. Notes
    // of visits purged with their year are left alone: their events are the doctors'
    // past, not cancellations.
    bool adopterEvenements(const std::vector<EvenementTrouve>& trouves, int* remis = nullptr);
    // Once the whole listing of agenda has been read (listes: every event address it
    // holds): an event noted as sent there for a visit of the window (dated from depuis
    // on) that the listing lacks (deleted on a phone, or the notes of a store put back
    // from a copy) has its note forgotten and its visit queued. *remis: how many.
    bool reprendreManquants(const QString& agenda, const QSet<QString>& listes, const QDate& depuis,
                            int* remis = nullptr);
    // One workstation at a time sends what waits: two would both take each visit and
    // send it twice. True when this one may, and it then holds the turn until
    // rendrePublication() or its end; a workstation that dies lets it go with its
    // process (a lock on a file beside the store, or the server session's advisory
    // lock). Where the lock file cannot be made (a folder read-only for this account),
    // publication is not stopped: the ETags still keep it sound, it is only slower.
    bool prendrePublication();
    void rendrePublication();

    // --- Moving a visit
    // The visit row num, as it was chosen here (attendue), moved to another day and time
    // in one write: it keeps its number, and the products presented at it go with it.
    // Checked under the write lock as a booking is: Disparue when the row is gone, Changee
    // when it no longer holds what was chosen (moved, renamed elsewhere), Doublon when the
    // laboratory already sees the doctor on the new day, Refusee when accepter(nombre,
    // passage) says no (nombre: the laboratory's other visits with the doctor that year,
    // this one left out). Nothing is written unless Deplacee.
    struct Deplacement {
        enum class Etat { Deplacee, Disparue, Changee, Doublon, Refusee, Erreur };
        Etat etat = Etat::Erreur;
        int nombre = 0;
        QString passage;
    };
    Deplacement deplacerVisite(qint64 num, const LigneVisite& attendue, const LigneVisite& nouvelle,
                               const std::function<bool(int, const QString&)>& accepter);

    // --- The journal of changes (see schema.sql)
    // Where the changes made through this process come from: the workstation (the
    // environment's CALVORA_POSTE, else the machine's name) and the user's account.
    static QString posteCourant();
    static QString compteCourant();
    struct Modification {
        qint64 num = 0;
        // Local time, yyyy-MM-ddTHH:mm:ss.
        QString moment;
        QString poste, compte, texte, medecin, labo, an;
        // The change this one undid; the change that undid this one (0: none).
        qint64 annule = 0, annuleePar = 0;
    };
    struct FiltreJournal {
        QDate jour;
        QString medecin, labo, poste;
    };
    // The changes matching the filter (an empty field: any), newest first, those
    // numbered below avant (0: from the newest), at most nombre.
    Lu<std::vector<Modification>> modifications(const FiltreJournal& filtre, int nombre, qint64 avant = 0);
    Lu<std::optional<Modification>> modification(qint64 num);
    // The last change made from this workstation that is neither undone nor an undo.
    Lu<std::optional<Modification>> derniereModification(const QString& poste);
    // The workstations named in the journal, in alphabetical order.
    Lu<QStringList> postesDuJournal();
    // Puts back what change num changed, as a change of its own, all or nothing. Refused,
    // nothing written, when a row it changed was changed again since (Changee, raison
    // names it), when a name it gives back is another laboratory's by now, when regle
    // (given the visit to put back, and whether it is the change's only visit) gives a
    // reason, when it was undone already, or when it is a purge (its remedy is the
    // safety copy made before it).
    struct Annulation {
        enum class Etat { Faite, Refusee, Changee, DejaAnnulee, Disparue, Erreur };
        Etat etat = Etat::Erreur;
        QString raison;
    };
    Annulation annulerModification(qint64 num,
                                   const std::function<std::optional<QString>(const LigneVisite&, bool seule)>& regle);
    // The practice's settings kept in the store (an empty text: never set).
    Lu<QString> reglage(const QString& nom);
    bool fixerReglage(const QString& nom, const QString& valeur);
    // Forgets the changes made before avant (yyyy-MM-dd): the journal keeps what the
    // practice chooses. How many went, -1 on failure.
    int oublierModificationsAvant(const QString& avant);

    // --- Whole store
    Lu<QStringList> tables();
    // The engine's own check of the file; the empty text when it is sound.
    QString verifierIntegrite();
    // Rebuilds every index from its table: the repair of a store whose only damage is
    // an index.
    bool reconstruireIndex();
    // Whether every row of every table reads through the table's own pages, no index
    // used: then whatever else the check found damaged (an index, free pages) can be
    // rebuilt from the tables without losing a row. A store file only.
    bool tablesLisiblesEntieres();
    // On a store file, the year's visits counted by laboratory and month (VisiteMois,
    // which the triggers keep) counted again from the visits: part of a repair, as
    // the indexes are. Nothing to do on a server.
    bool recompterVisitesParMois();
    // On a server store, the server's own clean-up of the tables (VACUUM, statistics).
    bool nettoyerServeur();
    // A compacted copy of the store at cible (which must not exist).
    bool compacterVers(const QString& cible);
    // A new store at cible (which must not exist) holding every row of every table,
    // read through the tables alone, its indexes built anew: the compaction of a store
    // whose indexes cannot be read (the engine's own compaction copies them).
    bool recopierTablesVers(const QString& cible);
    // The rows of a table; -1 when the store has no such table.
    Lu<qint64> compter(const QString& table);

private:
    explicit Store(sqlite3* db, QString chemin);
    explicit Store(pg_conn* pg, QString description);
    // A store file's connection as every program sets it up, read-only or not, without
    // any look at its tables. Null with *erreur, the engine's words.
    static std::unique_ptr<Store> connecterFichier(const QString& chemin, bool lectureSeule, QString* erreur);
    // lireBilan's statements, in the read transaction it opens on a store file.
    Lu<BilanLu> lireBilanEnCours(const QString& an, const QString& medecin, const QDate& jour);
    class Requete;
    // Rows of a table for the SQL that follows the column list ("WHERE ... ORDER BY"),
    // its parameters bound in order.
    Lu<std::vector<LigneLabo>> labosOu(const char* suite, std::initializer_list<QString> valeurs);
    Lu<std::vector<LigneVisite>> visitesOu(const char* suite, std::initializer_list<QString> valeurs);
    Lu<std::vector<LigneProduit>> produitsOu(const char* suite, std::initializer_list<QString> valeurs);
    // A doctor's visits by whole days, read by sql (its values bound by lier; the rows'
    // date numbers in columns 7 to 9), the last day a limit cut read again whole by
    // jourSql; *cles gets each row's date. Failed when a read since echecsAvant failed.
    // A doctor's products by whole days, read by sql (its values bound by lier), the last
    // day a limit cut read again whole (jourSql, or sansDateSql for the undated block);
    // a read that ends short closed by finSql's rows (when given), dated "".
    Lu<std::vector<LigneProduit>> produitsParJours(const char* sql, const std::function<void(Requete&)>& lier,
                                                   const char* finSql, const char* jourSql, const char* sansDateSql,
                                                   const QString& medecin, int nombre, QStringList* dates);
    Lu<std::vector<LigneVisite>> visitesParJours(const char* sql, const std::function<void(Requete&)>& lier,
                                                 const char* jourSql, const QString& medecin, int nombre,
                                                 std::vector<CleDate>* cles, int echecsAvant);
    bool executer(const char* sql);
    // valeur, read since echecsAvant was nombreEchecs(): or the failure, when one of those
    // reads failed.
    template <class T>
    Lu<T> lu(int echecsAvant, T valeur) const;
    // travail run under the write lock on the Labo row num as it is now, when it is
    // still there and (unless nom is null) still named nom.
    Ecriture ecrireLabo(qint64 num, const QString& nom, const std::function<bool(const LigneLabo&)>& travail);
    // Brings a store of an earlier version to this version's tables (rewritten in
    // place, rows and numbers kept), indexes and triggers, in one transaction, once.
    bool mettreSchemaAJour(bool tablesAussi);
    // The tables whose definition is not this version's.
    QStringList tablesAnterieures();
    bool reecrireTable(const QString& table, const QString& definition);
    bool transaction(const std::function<bool()>& travail);
    // The journal on this connection: the change open in the transaction under way (made
    // by the first row written, see schema.sql), its sentence written before the commit,
    // and the writes that are not the book's changes kept out of it.
    void brancherJournal();
    qint64 changementOuvert();
    // The change's sentence: made from its rows, or the one given.
    bool ecrireTexteChangement(qint64 num, const QString& impose = {}, qint64 annule = 0);
    Lu<QString> decrireModification(qint64 num);
    void completerTexte(Modification& m);
    bool taireJournal(bool taire);
    struct EtatJournal {
        qint64 changement = 0;
        // The change whose sentence is written already (an undo writes its own).
        qint64 texteEcrit = 0;
        bool silence = false;
        QByteArray poste, compte;
    };
    EtatJournal journal_;
    // Visit num queued for publication, its token drawn again (inside a transaction).
    bool mettreEnFile(qint64 num);
    // The engine of this store (a file or a server), which owns its connection; the
    // connection's own handle, for the few whole-store operations one engine alone has.
    friend class MoteurSqlite;
    friend class MoteurPg;
    friend class RequeteSqlite;
    friend class RequetePg;
    // The copies between a store file and a server, which read and write the file's rows
    // through its statements.
    friend class CopieServeur;
    std::unique_ptr<Moteur> moteur_;
    sqlite3* db_ = nullptr;
    pg_conn* pg_ = nullptr;
    QString description_;
    quint64 identite_ = 0;
    // What the last write did: rows changed, number of the row added.
    qint64 changements_ = 0;
    qint64 dernierNum_ = 0;
    QString chemin_;
    QString erreur_;
    int echecs_ = 0;
    QElapsedTimer attente_;
    QElapsedTimer abandon_;
    bool attenteSignalee_ = false;
    static int attendreVerrou(void* store, int fois);
    // The engine's statistics brought up to date where the store changed enough for the
    // plans to change (pragma: a form of PRAGMA optimize), if the store is free at once:
    // no one waits for it. The next run an hour later at the earliest (see
    // modifieeAilleurs).
    void optimiser(const char* pragma);
    QElapsedTimer optimisation_;
    bool sansAttente_ = false;
    // The end of a wait for the lock, shown when it lasted.
    void finAttente();
    void enleverAnciensIndex();
    bool enTransaction_ = false;
    qint64 versionDonnees_ = -1;
    std::unique_ptr<VerrouBase> publication_;
    bool publicationServeur_ = false;
};

// The reads made during one command, watched: echec() is true when one of them failed.
class LecturesSurveillees {
public:
    explicit LecturesSurveillees(const Store& s) : store_(s), avant_(s.nombreEchecs()) {}
    bool echec() const { return store_.nombreEchecs() != avant_; }

private:
    const Store& store_;
    int avant_;
};

// A raw connection set up as every connection of the programs is (lock wait, rollback
// journal, NOCASE and fr_contient); null with *erreur on failure. For the few
// whole-store operations that work on two files at once.
sqlite3* connecter(const QString& chemin, int drapeaux, QString* erreur = nullptr);
// A connection to a server ready for the programs (UTF-8 client, notices silenced; to be
// closed with PQfinish), made within the longest wait unless the connection string sets
// connect_timeout itself. Null with *erreur, saying what to do, when the server cannot
// be reached, or when utf8Exigee and its database is not in UTF-8.
pg_conn* joindreServeur(const QString& connexion, bool utf8Exigee, QString* erreur);
// The database of a server connection, and for the user the database and its server
// (« local » through a socket).
QString baseDuServeur(pg_conn* c);
QString descriptionServeur(pg_conn* c);
// The number a table's last row got (AUTOINCREMENT), deleted rows included; 0 before
// any. poursuivreNumerotation(db, t, n) makes new rows go on after n, never back (false,
// with *erreur, the engine's words, when it could not).
qint64 numerotation(sqlite3* db, const QString& table);
bool poursuivreNumerotation(sqlite3* db, const QString& table, qint64 n, QString* erreur = nullptr);

// travail (which sets *erreur when it fails) run under base's lock (Store::sousVerrou), or
// as it is without a store; *erreur also says when the lock could not be had.
bool modifierEnCommun(Store* base, const std::function<bool()>& travail, QString* erreur);

// Registers NOCASE (and the FRNOCASE of earlier stores) and the case-folding "contains" function on a connection.
void enregistrerFonctions(sqlite3* db);
// A table or column name read from a store file itself, quoted for SQL (never a value:
// values are bound).
QString identifiantSql(const QString& nom);
// The fold used for comparisons: case folded and accents kept apart from case only
// ("É" == "é", "é" != "e").
QString plier(const QString& s);

} // namespace calvora
