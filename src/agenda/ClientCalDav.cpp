/*
 * Speaks CalDAV to a calendar server through Qt Network, with libical only to compare events.
 * Every request is built by requeteAuServeur, with basic authentication, a 20-second stall limit
 * and cautious redirects. ClientCalDav's public calls all go through envoyer. It sends one
 * request, sends it again while the server says it is busy, and then hands a ReponseCalDav to the
 * caller's function on the caller's context. A listing is parsed as it arrives by one shared
 * LecteurMultistatus, whose reader state lasts across pieces. chercherAgendas and
 * lireAgendasDuDossier find an account's calendars with a single PROPFIND, read whole.
 */
#include "agenda/ClientCalDav.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <libical/ical.h>
#include <memory>

namespace calvora {

namespace {

// A request to the calendar server as every one is sent: an answer within 20 seconds,
// redirects followed only to as safe an address, the account's name and password.
QNetworkRequest requeteAuServeur(const QUrl& adresse, const QString& compte, const QString& motDePasse)
{
    QNetworkRequest q(adresse);
    // Qt aborts the transfer when no bytes move for 20000 ms; the reply then ends with
    // OperationCanceledError and no status, which chercherAgendas reports as a timeout.
    q.setTransferTimeout(20000);
    q.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The header is built by hand: "name:password" in UTF-8, then base64. With an empty account no
    // header is sent.
    if (!compte.isEmpty())
        q.setRawHeader("Authorization", "Basic " + (compte + QLatin1Char(':') + motDePasse).toUtf8().toBase64());
    return q;
}

} // namespace

// The properties that say what an event is, as the calendar library writes them back
// (folds undone), sorted: what two copies of one event share however the server writes
// them (it may order, fold, escape and stamp them its own way).
QStringList proprietesDe(const QByteArray& ics)
{
    QStringList r;
    // The parser gives the root component, or null when nothing parses; the list is then empty.
    icalcomponent* c = icalparser_parse_string(ics.constData());
    if (!c)
        return r;
    // The text may be a whole VCALENDAR or a bare VEVENT. Only the first VEVENT is read.
    icalcomponent* e = icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT
                           ? c
                           : icalcomponent_get_first_component(c, ICAL_VEVENT_COMPONENT);
    // Kinds left out of this list, such as DTSTAMP, never reach the list, so a server's own stamps
    // cannot make two copies differ.
    for (const icalproperty_kind k : {ICAL_UID_PROPERTY, ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY,
                                      ICAL_DURATION_PROPERTY, ICAL_SUMMARY_PROPERTY, ICAL_DESCRIPTION_PROPERTY,
                                      ICAL_TRANSP_PROPERTY, ICAL_STATUS_PROPERTY}) {
        // Without a VEVENT the loop ends at once and the list stays empty.
        if (!e)
            break;
        for (icalproperty* p = icalcomponent_get_first_property(e, k); p;
             p = icalcomponent_get_next_property(e, k)) {
            // The caller owns the returned buffer and must free it with icalmemory_free_buffer.
            char* t = icalproperty_as_ical_string_r(p);
            // A line break followed by a space or tab is a fold; removing both joins the line.
            // trimmed drops the final line break.
            r << QString::fromUtf8(QByteArray(t).replace("\r\n ", "").replace("\r\n\t", "")).trimmed();
            icalmemory_free_buffer(t);
        }
    }
    // Freeing the root also frees e, which lies inside it.
    icalcomponent_free(c);
    // Sorting makes the server's own property order irrelevant when two lists are compared.
    r.sort();
    return r;
}

// The address of a visit's event in a calendar: its UID, as a file name.
QString adresseEvenement(const QUrl& agenda, const QString& uid)
{
    return agenda.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(uid)) + QStringLiteral(".ics")))
        .toString(QUrl::FullyEncoded);
}

// Etat survives between calls to lire, so an element or a text cut between two pieces is still
// completed.
struct LecteurMultistatus::Etat {
    QXmlStreamReader x;
    // The element whose text is being read (href or getetag), and the text so far: a
    // piece may end in the middle of it.
    enum class Dans { Rien, Href, Etag } dans = Dans::Rien;
    QString href, etag, texte;
};

// Etat is complete only here, which is why the destructor of the unique_ptr is defined here too.
LecteurMultistatus::LecteurMultistatus() : e_(std::make_unique<Etat>()) {}
LecteurMultistatus::~LecteurMultistatus() = default;

ClientCalDav::Evenements LecteurMultistatus::lire(const QByteArray& morceau)
{
    ClientCalDav::Evenements r;
    Etat& e = *e_;
    // When the data runs out, readNext returns Invalid with a premature-end error. Data added
    // later lets the reader carry on.
    e.x.addData(morceau);
    const QString dav = QStringLiteral("DAV:");
    while (!e.x.atEnd()) {
        const auto jeton = e.x.readNext();
        if (jeton == QXmlStreamReader::Invalid)
            break; // the end of this piece (or of a broken answer: nothing more is read)
        // Elements are matched by namespace URI, not prefix, so both "d:" and "D:" answers are
        // read.
        if (jeton == QXmlStreamReader::StartElement && e.x.namespaceUri() == dav) {
            if (e.x.name() == QLatin1String("response"))
                e.href.clear(), e.etag.clear();
            else if (e.x.name() == QLatin1String("href"))
                e.dans = Etat::Dans::Href, e.texte.clear();
            else if (e.x.name() == QLatin1String("getetag"))
                e.dans = Etat::Dans::Etag, e.texte.clear();
        } else if (jeton == QXmlStreamReader::Characters && e.dans != Etat::Dans::Rien) {
            // A text can arrive as several Characters tokens (entities, a cut between pieces), so
            // they are joined.
            e.texte += e.x.text();
        } else if (jeton == QXmlStreamReader::EndElement && e.x.namespaceUri() == dav) {
            if (e.x.name() == QLatin1String("href") && e.dans == Etat::Dans::Href)
                e.href = e.texte.trimmed(), e.dans = Etat::Dans::Rien;
            else if (e.x.name() == QLatin1String("getetag") && e.dans == Etat::Dans::Etag)
                e.etag = e.texte.trimmed(), e.dans = Etat::Dans::Rien;
            else if (e.x.name() == QLatin1String("response"))
                r.emplace_back(e.href, e.etag);
        }
    }
    return r;
}

// The events (address and ETag) of a PROPFIND's answer.
std::vector<std::pair<QString, QString>> lireMultistatus(const QByteArray& xml)
{
    // A whole answer is read as one piece by a fresh reader.
    return LecteurMultistatus().lire(xml);
}

std::vector<AgendaDuServeur> lireAgendasDuDossier(const QByteArray& xml, const QUrl& dossier)
{
    std::vector<AgendaDuServeur> r;
    QXmlStreamReader x(xml);
    const QString dav = QStringLiteral("DAV:"), caldav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
    QString href, titre;
    bool agenda = false;
    // The folder path, decoded, is what each response's path is compared against.
    const QString racine = QUrl::fromPercentEncoding(enDossier(dossier).path().toUtf8());
    while (!x.atEnd()) {
        x.readNext();
        // Each response starts with no href, no title and no calendar mark, so nothing carries
        // over from the one before.
        if (x.isStartElement() && x.namespaceUri() == dav && x.name() == QLatin1String("response")) {
            href.clear(), titre.clear();
            agenda = false;
        } else if (x.isStartElement() && x.namespaceUri() == dav && x.name() == QLatin1String("href")) {
            href = x.readElementText().trimmed();
        } else if (x.isStartElement() && x.namespaceUri() == dav && x.name() == QLatin1String("displayname")) {
            titre = x.readElementText().trimmed();
        } else if (x.isStartElement() && x.namespaceUri() == caldav && x.name() == QLatin1String("calendar")) {
            // A caldav:calendar element in the response marks it as a calendar.
            agenda = true;
        } else if (x.isEndElement() && x.namespaceUri() == dav && x.name() == QLatin1String("response")) {
            // The answer's address may be a path or a whole URL, escaped or not.
            QString chemin = QUrl::fromPercentEncoding(dossier.resolved(QUrl(href)).path().toUtf8());
            // A final slash is added so that "perso" and "perso/" compare alike.
            if (!chemin.endsWith(QLatin1Char('/')))
                chemin += QLatin1Char('/');
            // Responses that are not calendars are skipped, as are the folder itself and paths
            // outside it.
            if (!agenda || chemin == racine || !chemin.startsWith(racine))
                continue;
            // With root "/dav/jean/", the path "/dav/jean/perso/" gives "perso". The path
            // "/dav/jean/a/b/" gives "a/b", which the slash test rejects.
            const QString nom = chemin.mid(racine.size()).chopped(1);
            if (!nom.isEmpty() && !nom.contains(QLatin1Char('/')))
                // A title that only repeats the path (Radicale's, by default) says nothing more.
                r.push_back({nom, titre == nom || titre.endsWith(QLatin1Char('/') + nom) ? QString() : titre});
        }
    }
    // Names are ordered without regard to case, with a case-sensitive tie-break. This keeps the
    // order total, so "Perso" comes before "perso" and exact duplicates sit side by side.
    std::sort(r.begin(), r.end(), [](const AgendaDuServeur& a, const AgendaDuServeur& b) {
        const int c = QString::compare(a.nom, b.nom, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.nom < b.nom;
    });
    // Only exact duplicates are removed, and the first one's title is kept. "Perso" and "perso"
    // both stay.
    r.erase(std::unique(r.begin(), r.end(), [](const AgendaDuServeur& a, const AgendaDuServeur& b) { return a.nom == b.nom; }),
            r.end());
    return r;
}

void chercherAgendas(QNetworkAccessManager& reseau, const QString& serveur, const QString& compte,
                     const QString& motDePasse, QObject* contexte,
                     std::function<void(Lu<std::vector<AgendaDuServeur>>)> fin)
{
    // A rejected address calls fin at once, inside this call, and no request is sent.
    if (const QString faute = verifierAdresseAgenda(serveur); !faute.isEmpty()) {
        fin(EchecLecture{faute});
        return;
    }
    const QUrl dossier = enDossier(QUrl(serveur.trimmed()));
    QNetworkRequest q = requeteAuServeur(dossier, compte, motDePasse);
    // Depth 1 asks for the folder and its direct children only.
    q.setRawHeader("Depth", "1");
    q.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    const QByteArray demande = R"(<?xml version="1.0" encoding="utf-8"?>)"
                               R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/><d:displayname/></d:prop>)"
                               R"(</d:propfind>)";
    // The reply is deleted by the finished handler below.
    QNetworkReply* r = reseau.sendCustomRequest(q, "PROPFIND", demande);
    // An account's calendars fit in a few kilobytes: an answer far larger is not a list
    // of calendars (a wrong address, a server gone wrong), and is not read whole.
    constexpr qint64 kTailleMaximale = 4 * 1024 * 1024;
    // The flag is shared because both handlers read it after this function has returned.
    auto tropGrande = std::make_shared<bool>(false);
    // Connecting through contexte means neither handler runs once contexte is gone.
    QObject::connect(r, &QNetworkReply::downloadProgress, contexte, [r, tropGrande](qint64 recu, qint64 total) {
        // The limit is checked against both the bytes received and the size announced (-1 when
        // unknown). Abort is called only once, and it still leads to finished.
        if (!*tropGrande && (recu > kTailleMaximale || total > kTailleMaximale)) {
            *tropGrande = true;
            r->abort();
        }
    });
    QObject::connect(r, &QNetworkReply::finished, contexte, [r, dossier, compte, tropGrande, fin = std::move(fin)] {
        r->deleteLater();
        const QVariant code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status attribute means no HTTP answer came (network error, timeout, abort); this is
        // counted as 0.
        const int statut = code.isValid() ? code.toInt() : 0;
        // Only 207 Multi-Status is read as a list; any other status, 200 included, is a failure.
        if (statut == 207 && !*tropGrande && r->error() == QNetworkReply::NoError) {
            fin(lireAgendasDuDossier(r->readAll(), dossier));
            return;
        }
        QString raison;
        // An abort for size also ends without a status and as cancelled. Checking the flag first
        // keeps it from being reported as a timeout.
        if (*tropGrande)
            raison = QStringLiteral("la réponse du serveur est bien trop grande pour une liste d'agendas (plus de 4 Mo) : "
                                    "vérifiez que l'adresse est celle du dossier des agendas du compte");
        else if (!code.isValid() && r->error() == QNetworkReply::OperationCanceledError)
            raison = QStringLiteral("le serveur n'a pas répondu dans les 20 secondes : vérifiez son adresse et le réseau");
        else if (!code.isValid())
            raison = QStringLiteral("le serveur ne répond pas (%1) : vérifiez son adresse et le réseau").arg(r->errorString());
        else if (statut == 401)
            raison = QStringLiteral("le serveur refuse le compte « %1 » ou son mot de passe").arg(compte);
        else if (statut == 403)
            raison = QStringLiteral("le compte « %1 » n'a pas accès à ce dossier").arg(compte);
        else if (statut == 404)
            raison = QStringLiteral("ce dossier n'existe pas sur le serveur : vérifiez son adresse");
        else
            raison = QStringLiteral("le serveur a répondu %1 %2 : vérifiez que l'adresse est celle du dossier des agendas")
                         .arg(statut)
                         .arg(r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        // Every failure gets the same opening and a final full stop.
        fin(EchecLecture{QStringLiteral("Les agendas du serveur n'ont pas pu être lus : ") + raison + QLatin1Char('.')});
    });
}

ClientCalDav::ClientCalDav(QObject* parent) : QObject(parent), reseau_(new QNetworkAccessManager(this))
{
    // Replies are not deleted by the manager; each finished handler deletes its own with
    // deleteLater.
    reseau_->setAutoDeleteReplies(false);
}

void ClientCalDav::regler(const QString& compte, const QString& motDePasse)
{
    // envoyer reads these at each send, so a retry uses whatever credentials are set by then.
    compte_ = compte;
    motDePasse_ = motDePasse;
}

void ClientCalDav::reglerReprises(int premierMs, int reprises)
{
    // With 1000 and 5, a busy server gets waits of 1000, 2000, 4000, 8000 and 16000 ms, so six
    // sends in all. The sixth answer is handed on whatever it is.
    premiereReprise_ = premierMs;
    reprises_ = reprises;
}

void ClientCalDav::listerEvenements(const QUrl& agenda, const QDate& depuis, QObject* contexte,
                                    std::function<void(const Evenements&)> partie, Suite fin)
{
    // From the day before, in UTC: a visit over the whole day is a date with no time zone,
    // which a server may place in its own.
    const QByteArray debut = depuis.addDays(-1).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T000000Z";
    // For depuis 2024-03-15 the start is 20240314T000000Z. There is no end, so every later event
    // is listed.
    const QByteArray demande = R"(<?xml version="1.0" encoding="utf-8"?>)"
                               R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
                               R"(<d:prop><d:getetag/></d:prop><c:filter><c:comp-filter name="VCALENDAR">)"
                               R"(<c:comp-filter name="VEVENT"><c:time-range start=")" +
                               debut + R"("/></c:comp-filter></c:comp-filter></c:filter></c:calendar-query>)";
    // The reader is shared by the readyRead handler and the finished handler, so their pieces
    // continue one parse.
    auto lecteur = std::make_shared<LecteurMultistatus>();
    envoyer("REPORT", agenda, {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}}, demande,
            contexte, std::move(fin), [lecteur, partie = std::move(partie)](const QByteArray& morceau) {
                // partie is called only for non-empty batches; fin comes once, at the end.
                const Evenements e = lecteur->lire(morceau);
                if (!e.empty())
                    partie(e);
            });
}

void ClientCalDav::deposer(const QUrl& ressource, const QByteArray& ics, const QString& etagNote, QObject* contexte,
                           Suite suite)
{
    Entetes e{{"Content-Type", "text/calendar; charset=utf-8"}};
    // With a noted ETag the write must match it; without one, If-None-Match * creates only. A
    // mismatch is answered 412.
    if (!etagNote.isEmpty())
        e.push_back({"If-Match", etagNote.toUtf8()});
    else
        e.push_back({"If-None-Match", "*"});
    envoyer("PUT", ressource, e, ics, contexte, std::move(suite));
}

void ClientCalDav::effacer(const QUrl& ressource, const QString& etagNote, QObject* contexte, Suite suite)
{
    Entetes e;
    // Without an ETag the delete has no condition.
    if (!etagNote.isEmpty())
        e.push_back({"If-Match", etagNote.toUtf8()});
    envoyer("DELETE", ressource, e, {}, contexte, std::move(suite));
}

void ClientCalDav::lire(const QUrl& ressource, QObject* contexte, Suite suite)
{
    envoyer("GET", ressource, {}, {}, contexte, std::move(suite));
}

namespace {
// The wait a server asks for before a request is sent again: Retry-After in seconds or
// as a date; none when it gives none (or one beyond reason).
int attenteDemandee(const QByteArray& entete)
{
    // The result is in milliseconds, or -1 for no usable wait.
    const QByteArray t = entete.trimmed();
    if (t.isEmpty())
        return -1;
    bool ok = false;
    const int secondes = t.toInt(&ok);
    // "120" gives 120000; "7200" and "-5" give -1.
    if (ok)
        return secondes >= 0 && secondes <= 3600 ? secondes * 1000 : -1;
    // Anything that is not a number is read as an RFC 2822 date.
    const QDateTime quand = QDateTime::fromString(QString::fromLatin1(t), Qt::RFC2822Date);
    if (!quand.isValid())
        return -1;
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(quand);
    // A date already past gives 0, so the request is sent at once. A date more than an hour away
    // gives -1, and the doubling wait is used instead.
    return ms < 0 ? 0 : ms <= 3600 * 1000 ? int(ms) : -1;
}
} // namespace

void ClientCalDav::envoyer(const QByteArray& verbe, const QUrl& adresse, const Entetes& entetes,
                           const QByteArray& corps, QObject* contexte, Suite suite,
                           std::function<void(const QByteArray&)> lecture, int essai)
{
    // The credentials are read now, so each retry picks up the current ones.
    QNetworkRequest q = requeteAuServeur(adresse, compte_, motDePasse_);
    for (const auto& [nom, valeur] : entetes)
        q.setRawHeader(nom, valeur);
    QNetworkReply* r = reseau_->sendCustomRequest(q, verbe, corps);
    // A status of 0 means no HTTP answer came.
    const auto statutDe = [](QNetworkReply* r) {
        const QVariant code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return code.isValid() ? code.toInt() : 0;
    };
    if (lecture)
        // Only a listing is read as it comes; an error page is read whole below.
        connect(r, &QNetworkReply::readyRead, contexte, [r, lecture, statutDe] {
            // The status is known once the headers are in. Any non-207 body is left unread here
            // and kept whole as corps when the request finishes.
            if (statutDe(r) == 207)
                lecture(r->readAll());
        });
    // The retry timer below is tied to this client, not to contexte, so garde checks contexte is
    // still alive before sending again.
    QPointer<QObject> garde(contexte);
    connect(r, &QNetworkReply::finished, contexte,
            [this, r, verbe, adresse, entetes, corps, contexte, garde, suite = std::move(suite), lecture, essai,
             statutDe]() mutable {
        r->deleteLater();
        ReponseCalDav reponse;
        const int statut = statutDe(r);
        const bool occupe = statut == 429 || statut == 502 || statut == 503 || statut == 504;
        if (occupe && essai < reprises_) {
            const int demande = attenteDemandee(r->rawHeader("Retry-After"));
            // Without Retry-After the wait doubles: essai 2 gives 4000 ms. The shift is capped at
            // 16.
            const int attente = demande >= 0 ? demande : premiereReprise_ << std::min(essai, 16);
            // The timer belongs to this client, so a client destroyed first drops the retry, and
            // suite is never called.
            QTimer::singleShot(attente, this, [=, this, suite = std::move(suite)]() mutable {
                if (garde)
                    envoyer(verbe, adresse, entetes, corps, contexte, std::move(suite), lecture, essai + 1);
            });
            // A busy answer is not handed on; suite now lives in the timer.
            return;
        }
        // When no HTTP answer came, only erreur is filled.
        if (statut == 0) {
            reponse.erreur = r->errorString();
        } else {
            reponse.statut = statut;
            reponse.raison = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            // The raw header is kept as the server wrote it, quotes included, ready for If-Match.
            reponse.etag = QString::fromUtf8(r->rawHeader("ETag"));
            // The rest of a 207 listing goes to lecture, which leaves corps empty; a GET body or
            // an error page goes to corps.
            if (lecture && statut == 207)
                lecture(r->readAll());
            else
                reponse.corps = r->readAll();
        }
        // suite is called once per request, with the last answer after any retries.
        suite(reponse);
    });
}

} // namespace calvora
