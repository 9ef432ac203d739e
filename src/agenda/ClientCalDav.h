#pragma once
// The calendar server's protocol (CalDAV over HTTP, through Qt Network): the account's
// calendars listed, a calendar's events listed with their ETags, and an event read,
// written or removed by conditional requests, so that a write never replaces unseen a
// change another workstation made. Asynchronous: the answer comes to a function, on the
// event loop.
#include "agenda/ReglageAgenda.h"
#include "common/Lu.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace calvora {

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

// The events (address and ETag) of a PROPFIND's answer.
std::vector<std::pair<QString, QString>> lireMultistatus(const QByteArray& xml);
// The properties that say what an event is, folds undone, sorted: what two copies of
// one event share however the server writes them back (it may order, fold and stamp
// them its own way).
QStringList proprietesDe(const QByteArray& ics);
// The address of a visit's event in a calendar: its UID, as a file name.
QString adresseEvenement(const QUrl& agenda, const QString& uid);

// What the server answered: its HTTP status, or 0 when no answer came at all (the server
// or the network away, a certificate refused: erreur says which); the reason phrase, the
// ETag it gave and the body.
struct ReponseCalDav {
    int statut = 0;
    QString erreur;
    QString raison;
    QString etag;
    QByteArray corps;
};

// One account on a calendar server, as publication speaks to it. Each answer goes to its
// function through the context given (never once that context is gone); answers still
// to come when the client goes are dropped.
class ClientCalDav : public QObject {
    Q_OBJECT
public:
    using Suite = std::function<void(const ReponseCalDav&)>;

    explicit ClientCalDav(QObject* parent = nullptr);

    void regler(const QString& compte, const QString& motDePasse);

    // The events of a calendar dated from depuis on, with their ETags (REPORT
    // calendar-query, a time range, getetag only: no event is downloaded), handed to
    // partie a piece at a time as the answer arrives (a calendar of years of visits
    // answers megabytes), then fin with the answer's status (207: the listing is whole).
    using Evenements = std::vector<std::pair<QString, QString>>;
    void listerEvenements(const QUrl& agenda, const QDate& depuis, QObject* contexte,
                          std::function<void(const Evenements&)> partie, Suite fin);
    // An event written: created only where nothing is (no ETag noted), replaced only as it
    // was noted (its ETag); another's write in between is answered 412.
    void deposer(const QUrl& ressource, const QByteArray& ics, const QString& etagNote, QObject* contexte, Suite suite);
    // An event removed, only as it was noted when its ETag is known.
    void effacer(const QUrl& ressource, const QString& etagNote, QObject* contexte, Suite suite);
    // An event read again, with its ETag.
    void lire(const QUrl& ressource, QObject* contexte, Suite suite);

    // A request answered 429, 502, 503 or 504 (a server busy, or restarting) is sent
    // again alone, after the wait the server asks for (Retry-After) or premierMs doubled
    // at each try, at most reprises times: the others go on meanwhile.
    void reglerReprises(int premierMs, int reprises);

private:
    using Entetes = QList<std::pair<QByteArray, QByteArray>>;
    // lecture, when given, reads the answer's body as it arrives (it is then not kept).
    void envoyer(const QByteArray& verbe, const QUrl& adresse, const Entetes& entetes, const QByteArray& corps,
                 QObject* contexte, Suite suite, std::function<void(const QByteArray&)> lecture = {},
                 int essai = 0);

    QNetworkAccessManager* reseau_;
    QString compte_, motDePasse_;
    int premiereReprise_ = 1000;
    int reprises_ = 5;
};

// Reads a multistatus answer a piece at a time: the events (address and ETag) of the
// pieces given so far, whatever the cuts between them.
class LecteurMultistatus {
public:
    LecteurMultistatus();
    ~LecteurMultistatus();
    ClientCalDav::Evenements lire(const QByteArray& morceau);

private:
    struct Etat;
    std::unique_ptr<Etat> e_;
};

} // namespace calvora
