#include "agenda/ClientCalDav.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

namespace calvora {

namespace {

// A request to the calendar server as every one is sent: an answer within 20 seconds,
// redirects followed only to as safe an address, the account's name and password.
QNetworkRequest requeteAuServeur(const QUrl& adresse, const QString& compte, const QString& motDePasse)
{
    QNetworkRequest q(adresse);
    q.setTransferTimeout(20000);
    q.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!compte.isEmpty())
        q.setRawHeader("Authorization", "Basic " + (compte + QLatin1Char(':') + motDePasse).toUtf8().toBase64());
    return q;
}

} // namespace

// The properties that say what an event is, folds undone, sorted: what two copies of
// one event share however the server writes them back (it may order, fold and stamp
// them its own way).
QStringList proprietesDe(const QByteArray& ics)
{
    static const QStringList utiles{"UID", "DTSTART", "DTEND", "DURATION", "SUMMARY", "DESCRIPTION", "TRANSP", "STATUS"};
    QByteArray a = ics;
    a.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "");
    QStringList r;
    for (const QByteArray& l : a.split('\n')) {
        const QString t = QString::fromUtf8(l).trimmed();
        const qsizetype fin = t.indexOf(QRegularExpression(QStringLiteral("[;:]")));
        if (fin > 0 && utiles.contains(t.left(fin).toUpper()))
            r << t;
    }
    r.sort();
    return r;
}

// The address of a visit's event in a calendar: its UID, as a file name.
QString adresseEvenement(const QUrl& agenda, const QString& uid)
{
    return agenda.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(uid)) + QStringLiteral(".ics")))
        .toString(QUrl::FullyEncoded);
}

// The events (address and ETag) of a PROPFIND's answer.
std::vector<std::pair<QString, QString>> lireMultistatus(const QByteArray& xml)
{
    std::vector<std::pair<QString, QString>> r;
    QXmlStreamReader x(xml);
    QString href, etag;
    const QString dav = QStringLiteral("DAV:");
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.namespaceUri() == dav && x.name() == QLatin1String("response"))
            href.clear(), etag.clear();
        else if (x.isStartElement() && x.namespaceUri() == dav && x.name() == QLatin1String("href"))
            href = x.readElementText().trimmed();
        else if (x.isStartElement() && x.namespaceUri() == dav && x.name() == QLatin1String("getetag"))
            etag = x.readElementText().trimmed();
        else if (x.isEndElement() && x.namespaceUri() == dav && x.name() == QLatin1String("response"))
            r.emplace_back(href, etag);
    }
    return r;
}

std::vector<AgendaDuServeur> lireAgendasDuDossier(const QByteArray& xml, const QUrl& dossier)
{
    std::vector<AgendaDuServeur> r;
    QXmlStreamReader x(xml);
    const QString dav = QStringLiteral("DAV:"), caldav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
    QString href, titre;
    bool agenda = false;
    const QString racine = QUrl::fromPercentEncoding(enDossier(dossier).path().toUtf8());
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.namespaceUri() == dav && x.name() == QLatin1String("response")) {
            href.clear(), titre.clear();
            agenda = false;
        } else if (x.isStartElement() && x.namespaceUri() == dav && x.name() == QLatin1String("href")) {
            href = x.readElementText().trimmed();
        } else if (x.isStartElement() && x.namespaceUri() == dav && x.name() == QLatin1String("displayname")) {
            titre = x.readElementText().trimmed();
        } else if (x.isStartElement() && x.namespaceUri() == caldav && x.name() == QLatin1String("calendar")) {
            agenda = true;
        } else if (x.isEndElement() && x.namespaceUri() == dav && x.name() == QLatin1String("response")) {
            // The answer's address may be a path or a whole URL, escaped or not.
            QString chemin = QUrl::fromPercentEncoding(dossier.resolved(QUrl(href)).path().toUtf8());
            if (!chemin.endsWith(QLatin1Char('/')))
                chemin += QLatin1Char('/');
            if (!agenda || chemin == racine || !chemin.startsWith(racine))
                continue;
            const QString nom = chemin.mid(racine.size()).chopped(1);
            if (!nom.isEmpty() && !nom.contains(QLatin1Char('/')))
                // A title that only repeats the path (Radicale's, by default) says nothing more.
                r.push_back({nom, titre == nom || titre.endsWith(QLatin1Char('/') + nom) ? QString() : titre});
        }
    }
    std::sort(r.begin(), r.end(), [](const AgendaDuServeur& a, const AgendaDuServeur& b) {
        const int c = QString::compare(a.nom, b.nom, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.nom < b.nom;
    });
    r.erase(std::unique(r.begin(), r.end(), [](const AgendaDuServeur& a, const AgendaDuServeur& b) { return a.nom == b.nom; }),
            r.end());
    return r;
}

void chercherAgendas(QNetworkAccessManager& reseau, const QString& serveur, const QString& compte,
                     const QString& motDePasse, QObject* contexte,
                     std::function<void(Lu<std::vector<AgendaDuServeur>>)> fin)
{
    if (const QString faute = verifierAdresseAgenda(serveur); !faute.isEmpty()) {
        fin(EchecLecture{faute});
        return;
    }
    const QUrl dossier = enDossier(QUrl(serveur.trimmed()));
    QNetworkRequest q = requeteAuServeur(dossier, compte, motDePasse);
    q.setRawHeader("Depth", "1");
    q.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    const QByteArray demande = R"(<?xml version="1.0" encoding="utf-8"?>)"
                               R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/><d:displayname/></d:prop>)"
                               R"(</d:propfind>)";
    QNetworkReply* r = reseau.sendCustomRequest(q, "PROPFIND", demande);
    // An account's calendars fit in a few kilobytes: an answer far larger is not a list
    // of calendars (a wrong address, a server gone wrong), and is not read whole.
    constexpr qint64 kTailleMaximale = 4 * 1024 * 1024;
    auto tropGrande = std::make_shared<bool>(false);
    QObject::connect(r, &QNetworkReply::downloadProgress, contexte, [r, tropGrande](qint64 recu, qint64 total) {
        if (!*tropGrande && (recu > kTailleMaximale || total > kTailleMaximale)) {
            *tropGrande = true;
            r->abort();
        }
    });
    QObject::connect(r, &QNetworkReply::finished, contexte, [r, dossier, compte, tropGrande, fin = std::move(fin)] {
        r->deleteLater();
        const QVariant code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int statut = code.isValid() ? code.toInt() : 0;
        if (statut == 207 && !*tropGrande && r->error() == QNetworkReply::NoError) {
            fin(lireAgendasDuDossier(r->readAll(), dossier));
            return;
        }
        QString raison;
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
        fin(EchecLecture{QStringLiteral("Les agendas du serveur n'ont pas pu être lus : ") + raison + QLatin1Char('.')});
    });
}

ClientCalDav::ClientCalDav(QObject* parent) : QObject(parent), reseau_(new QNetworkAccessManager(this))
{
    reseau_->setAutoDeleteReplies(false);
}

void ClientCalDav::regler(const QString& compte, const QString& motDePasse)
{
    compte_ = compte;
    motDePasse_ = motDePasse;
}

void ClientCalDav::listerEvenements(const QUrl& agenda, QObject* contexte, Suite suite)
{
    const QByteArray demande = R"(<?xml version="1.0" encoding="utf-8"?>)"
                               R"(<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>)";
    envoyer("PROPFIND", agenda, {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}}, demande,
            contexte, std::move(suite));
}

void ClientCalDav::deposer(const QUrl& ressource, const QByteArray& ics, const QString& etagNote, QObject* contexte,
                           Suite suite)
{
    Entetes e{{"Content-Type", "text/calendar; charset=utf-8"}};
    if (!etagNote.isEmpty())
        e.push_back({"If-Match", etagNote.toUtf8()});
    else
        e.push_back({"If-None-Match", "*"});
    envoyer("PUT", ressource, e, ics, contexte, std::move(suite));
}

void ClientCalDav::effacer(const QUrl& ressource, const QString& etagNote, QObject* contexte, Suite suite)
{
    Entetes e;
    if (!etagNote.isEmpty())
        e.push_back({"If-Match", etagNote.toUtf8()});
    envoyer("DELETE", ressource, e, {}, contexte, std::move(suite));
}

void ClientCalDav::lire(const QUrl& ressource, QObject* contexte, Suite suite)
{
    envoyer("GET", ressource, {}, {}, contexte, std::move(suite));
}

void ClientCalDav::envoyer(const QByteArray& verbe, const QUrl& adresse, const Entetes& entetes,
                           const QByteArray& corps, QObject* contexte, Suite suite)
{
    QNetworkRequest q = requeteAuServeur(adresse, compte_, motDePasse_);
    for (const auto& [nom, valeur] : entetes)
        q.setRawHeader(nom, valeur);
    QNetworkReply* r = reseau_->sendCustomRequest(q, verbe, corps);
    connect(r, &QNetworkReply::finished, contexte, [r, suite = std::move(suite)] {
        r->deleteLater();
        ReponseCalDav reponse;
        const QVariant code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid()) {
            reponse.erreur = r->errorString();
        } else {
            reponse.statut = code.toInt();
            reponse.raison = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            reponse.etag = QString::fromUtf8(r->rawHeader("ETag"));
            reponse.corps = r->readAll();
        }
        suite(reponse);
    });
}

} // namespace calvora
