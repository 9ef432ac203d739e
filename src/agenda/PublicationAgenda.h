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

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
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
    // calendars or titles have the whole book sent again (once, whichever workstation
    // sees them first).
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
    // The line the window shows while publication is late or stopped; empty otherwise.
    QString ligneEtat() const;
    // The waits before trying again a server away, doubled from the first to the last.
    void reglerDelais(int premierMs, int dernierMs);

signals:
    void etatChange();

private:
    struct Travail;
    void lancerTour();
    // A look at every calendar's events (PROPFIND) before the round, at the start and
    // whenever the whole book was queued again: what the server holds and the store has
    // no note of, or that was changed there, and what it lacks of what was sent to it (an
    // event deleted on a phone, a store put back from a copy), is queued
    // (Store::adopterEvenements).
    void balayerSuivant();
    void suivante();
    void traiter(const Store::VisiteAPublier& v);
    void envoyer(Travail t);
    void effacerAncien(Travail t);
    void deposer(Travail t);
    void relireApresConflit(Travail t, bool pourEffacer);
    void terminer(const Travail& t, const std::optional<Store::EvenementPublie>& e);
    // The answer of a request about adresse, given to suite unless the server could not
    // be reached or refused the account (the round then stops) or the settings changed
    // since it was sent.
    ClientCalDav::Suite siRepondu(const QUrl& adresse, ClientCalDav::Suite suite);
    void echecVisite(const QString& detail);
    void plusTard(void (PublicationAgenda::*etape)());
    void arreterTour(Etat e, const QString& detail);
    void finirTour();
    // The turn to send (Store::prendrePublication) let go, for another workstation.
    void rendreLaMain();
    void changerEtat(Etat e);
    // The practice's identifier, part of every UID.
    QString lireCabinet();
    QString cabinet_;
    EmpreinteFichier registreVu_;

    std::function<Store*()> base_;
    std::function<QString()> dossier_;
    ClientCalDav* client_ = nullptr;
    QTimer* reprise_ = nullptr;
    QTimer* veille_ = nullptr;
    ReglageAgenda reglage_;
    QString empreinteReglage_;
    Etat etat_ = Etat::Arretee;
    qint64 attente_ = 0;
    bool enTour_ = false;
    bool encore_ = false;
    // The last visit this round took: a visit failed is not taken again before the next.
    qint64 curseur_ = 0;
    int echecs_ = 0;
    QString detailEchec_;
    // Events changed or deleted on the server that the look before this round put back,
    // and those of the last round, said on the line until the next round starts.
    int remis_ = 0;
    int annonceRemis_ = 0;
    int delai_ = 0;
    int premierDelai_ = 2000;
    int dernierDelai_ = 60000;
    bool balayage_ = false;
    std::vector<QUrl> aBalayer_;
    // The round going on: a settings change drops the answers of the one before.
    int generation_ = 0;
};

} // namespace calvora
