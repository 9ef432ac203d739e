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
// book never waits on the server.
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

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace calvora {

// The settings, in the data directory (every workstation publishes to the same place).
// The password is never there: each user's own keyring keeps it (CoffreMotDePasse).
inline const QString kFichierAgendaEnLigne = QStringLiteral("Agenda_en_ligne.txt");

struct ReglageAgenda {
    // The server's address: the folder of the account's calendars (CalDAV collection
    // root), against which a calendar given by its name alone is found.
    QString serveur;
    QString compte;
    // One calendar for every doctor (each event's title names its doctor), or one per
    // doctor.
    bool unSeul = true;
    QString agendaCommun;
    // Doctor as the list names him, and his calendar (an address, or a name in the
    // server's folder); a doctor without one is not published.
    std::vector<std::pair<QString, QString>> agendas;

    bool operator==(const ReglageAgenda&) const = default;
    // Whether anything is to be published: a server, and a calendar.
    bool actif() const;
    // The calendar (collection address, ending with "/") of the doctor's visits; empty
    // when his visits are not published.
    QUrl agendaDe(const QString& medecin) const;
    // What the events depend on (the calendars and the titles): the whole book is sent
    // again when it changes.
    QString empreinte(const QString& cabinet) const;
};

ReglageAgenda lireReglageAgenda(const QStringList& lignes);
QStringList lignesReglageAgenda(const ReglageAgenda& r);
// Empty when the address can be published to (http or https, with a host); else the
// French sentence that says what is wrong with it.
QString verifierAdresseAgenda(const QString& adresse);

// A calendar of the account's folder on the server: its name in that folder (what the
// settings take) and the title the server gives it, if any.
struct AgendaDuServeur {
    QString nom, titre;
    bool operator==(const AgendaDuServeur&) const = default;
};
// The calendars of a folder's PROPFIND answer (Depth 1, resourcetype and displayname):
// only calendars (not the folder itself, nor an address book or an inbox), by name.
std::vector<AgendaDuServeur> lireAgendasDuDossier(const QByteArray& xml, const QUrl& dossier);
// Asks the server for the calendars of the folder serveur, with this account; fin gets
// them, or the French sentence saying why they could not be had. Nothing is called once
// contexte is gone.
void chercherAgendas(QNetworkAccessManager& reseau, const QString& serveur, const QString& compte,
                     const QString& motDePasse, QObject* contexte,
                     std::function<void(Lu<std::vector<AgendaDuServeur>>)> fin);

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
    // no note of, or that was changed there, is queued (Store::adopterEvenements).
    void balayerSuivant();
    void suivante();
    void traiter(const Store::VisiteAPublier& v);
    void envoyer(Travail t);
    void effacerAncien(Travail t);
    void deposer(Travail t);
    void relireApresConflit(Travail t, bool pourEffacer);
    void terminer(const Travail& t, const std::optional<Store::EvenementPublie>& e);
    using Entetes = QList<std::pair<QByteArray, QByteArray>>;
    // A request sent; suite gets the server's answer (its HTTP status), unless the
    // server could not be reached (the round then stops) or the settings changed.
    void envoyerRequete(const QByteArray& verbe, const QUrl& adresse, const Entetes& entetes, const QByteArray& corps,
                        std::function<void(int statut, QNetworkReply* r)> suite);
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
    QNetworkAccessManager* reseau_ = nullptr;
    QTimer* reprise_ = nullptr;
    QTimer* veille_ = nullptr;
    ReglageAgenda reglage_;
    QString motDePasse_;
    QString empreinteReglage_;
    Etat etat_ = Etat::Arretee;
    qint64 attente_ = 0;
    bool enTour_ = false;
    bool encore_ = false;
    // The last visit this round took: a visit failed is not taken again before the next.
    qint64 curseur_ = 0;
    int echecs_ = 0;
    QString detailEchec_;
    int delai_ = 0;
    int premierDelai_ = 2000;
    int dernierDelai_ = 60000;
    bool balayage_ = false;
    std::vector<QUrl> aBalayer_;
    // The round going on: a settings change drops the answers of the one before.
    int generation_ = 0;
};

} // namespace calvora
