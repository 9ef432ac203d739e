#pragma once
// The doctors' calendars on the practice's calendar server (CalDAV: a Nextcloud, a
// Radicale...) kept current: one event per visit, the export's UID and content, created
// by PUT with If-None-Match: *, updated by PUT with If-Match: <its ETag>, removed by DELETE
// with If-Match, so that two workstations never write over each other's change unseen.
//
// What to send is kept in the store, not here: the store's triggers queue every visit
// written, on any workstation, and the store notes what the server holds of each event
// (Store::visitesAPublier, Store::evenementPublie). Any workstation sends what waits; a
// server away only delays it. Everything goes through Qt Network, asynchronously: the
// book never waits on the server. This is the loop that empties the queue; the settings
// are ReglageAgenda's, the requests ClientCalDav's.
#include "agenda/ClientCalDav.h"
#include "agenda/ReglageAgenda.h"
#include "common/FichierTexte.h"
#include "store/Store.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace calvora {

class PublicationAgenda : public QObject {
    Q_OBJECT
public:
    // base: the store in use, looked up at each use (a maintenance command may replace
    // it); dossier: the data directory (its export record holds the practice's
    // identifier, part of every UID).
    PublicationAgenda(std::function<Store*()> base, std::function<QString()> dossier, QObject* parent = nullptr);
    ~PublicationAgenda() override;

    // New settings, or the same with a new password: what waits is sent with them. New
    // calendars, titles or window have the book walked again (once, whichever
    // workstation sees them first).
    void regler(const ReglageAgenda& r, const QString& motDePasse);
    const ReglageAgenda& reglage() const { return reglage_; }
    // Something may wait: a write made here, or seen from another workstation.
    void relancer();

    enum class Etat {
        Arretee,     // nothing set
        AJour,       // nothing waits
        EnCours,     // sending
        Injoignable, // the server does not answer: tried again later
        Refusee,     // the account or its password is refused
        EnErreur,    // the server refused some events: tried again later
    };
    Etat etat() const { return etat_; }
    // Visits waiting, as last counted.
    qint64 enAttente() const { return attente_; }
    // The line the window shows while publication is late or stopped, or once to say
    // what it put back; empty otherwise.
    QString ligneEtat() const;
    // What the settings dialog tells of the publication: the window of dates, the last
    // time everything was sent, what waits, the last failure.
    QString resume() const;
    // The waits before trying again a server away, doubled from the first to the last;
    // and those before a request answered "busy" is sent again.
    void reglerDelais(int premierMs, int dernierMs);
    // The calendars are looked at again (what was changed or removed there put back) at
    // least this often while the program runs.
    void reglerRegard(int ms);

signals:
    void etatChange();

private:
    struct Travail;
    void lancerTour();
    // A look at every calendar's events of the window (a REPORT of their ETags) before the
    // round, at the start, once a day, and when the store or the settings changed: what
    // the server holds and the store has no note of, or that was changed there, and what
    // it lacks of what was sent to it (an event deleted on a phone, a store put back from
    // a copy), is queued (Store::adopterEvenements, Store::reprendreManquants).
    void balayerSuivant();
    // Visits taken from the queue (and the walk of the book) until kParallele are on
    // their way; the round ends when none waits and none is on its way.
    void remplir();
    void traiter(const Store::VisiteAPublier& v);
    void envoyer(Travail t);
    void effacerAncien(Travail t);
    // An event on a server these settings no longer publish to (the practice moved its
    // calendars): one try to remove it, whatever the answer the visit goes on to the new
    // server, and a server that does not answer is not asked again.
    void effacerSurAncienServeur(Travail t);
    void deposer(Travail t);
    void relireApresConflit(Travail t, bool pourEffacer);
    void terminer(const Travail& t, const std::optional<Store::EvenementPublie>& e);
    // What the server now holds of the visits answered, noted in the store in one
    // transaction for a batch: a durable commit per visit would cost more than its request.
    // Notes lost with the program only have their visits sent again, and found as sent.
    void noterLot();
    // The answer of a request about adresse, for visit num (0: a calendar's listing),
    // given to suite unless the server could not be reached or refused the account (the
    // round then stops), kept answering an error (this visit waits for the next round,
    // and the round stops when it goes on), or the round it was sent in is over.
    ClientCalDav::Suite siRepondu(const QUrl& adresse, qint64 num, ClientCalDav::Suite suite);
    void echecVisite(qint64 num, const QString& detail);
    void finVisite(qint64 num);
    void plusTard(void (PublicationAgenda::*etape)());
    void arreterTour(Etat e, const QString& detail);
    void finirTour();
    // The turn to send (Store::prendrePublication) let go, for another workstation.
    void rendreLaMain();
    void changerEtat(Etat e);
    void noterEchec(const QString& detail);
    // The first day published, as of today.
    QDate debut() const;
    // The settings as the store notes them: calendars, titles and the window's first day.
    QString empreinteVoulue() const;
    // The practice's identifier, part of every UID.
    QString lireCabinet();
    QString cabinet_;
    EmpreinteFichier registreVu_;

    std::function<Store*()> base_;
    std::function<QString()> dossier_;
    ClientCalDav* client_ = nullptr;
    QTimer* reprise_ = nullptr;
    QTimer* veille_ = nullptr;
    QTimer* regard_ = nullptr;
    ReglageAgenda reglage_;
    Etat etat_ = Etat::Arretee;
    qint64 attente_ = 0;
    bool enTour_ = false;
    bool encore_ = false;
    // The visits on their way, those read from the queue and not yet taken, and those
    // failed this round (not taken again before the next).
    QSet<qint64> enVol_;
    std::deque<Store::VisiteAPublier> lot_;
    QSet<qint64> tentees_;
    std::vector<Store::NotePublication> aNoter_;
    QSet<qint64> enNote_;
    QTimer* noter_ = nullptr;
    bool livreParcouru_ = false;
    int echecs_ = 0;
    // Visits that failed one after the other because the server answered an error.
    int erreursServeur_ = 0;
    QString detailEchec_;
    QString dernierEchec_;
    QDateTime dernierEchecLe_, derniereReussite_;
    // Events changed or deleted on the server that the look before this round put back,
    // and those of the last round, said on the line until the next round starts.
    int remis_ = 0;
    int annonceRemis_ = 0;
    // Events left on a server the settings no longer name, and the last round's.
    int laisses_ = 0;
    int annonceLaisses_ = 0;
    QString ancienServeur_;
    QSet<QString> anciensMuets_;
    int delai_ = 0;
    int premierDelai_ = 2000;
    int dernierDelai_ = 60000;
    bool balayage_ = false;
    std::vector<QUrl> aBalayer_;
    // The addresses the listing of the calendar being looked at holds so far.
    QSet<QString> listes_;
    int remisDuBalayage_ = 0;
    QDateTime dernierRegard_;
    // The store and data folder the last look was made for: another (a restore, a data
    // copy, a folder moved) is looked at again.
    quint64 baseVue_ = 0;
    QString dossierVu_;
    // The round going on: a settings change or a stop drops the answers of the one before.
    int generation_ = 0;
};

} // namespace calvora
