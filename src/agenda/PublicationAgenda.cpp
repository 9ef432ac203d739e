#include "agenda/PublicationAgenda.h"

#include "agenda/ExportCalendrier.h"
#include "common/FichierTexte.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

namespace calvora {

namespace {

// A calendar's address as a collection: a folder, ending with "/".
QUrl enDossier(QUrl u)
{
    if (!u.path().endsWith(QLatin1Char('/')))
        u.setPath(u.path() + QLatin1Char('/'));
    return u;
}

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

QByteArray entete(QNetworkReply* r, const char* nom)
{
    return r->rawHeader(nom);
}

// The address of a visit's event in a calendar: its UID, as a file name.
QString adresseEvenement(const QUrl& agenda, const QString& uid)
{
    return agenda.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(uid)) + QStringLiteral(".ics")))
        .toString(QUrl::FullyEncoded);
}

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

} // namespace

// ---------------------------------------------------------------- Settings

bool ReglageAgenda::actif() const
{
    if (serveur.trimmed().isEmpty())
        return false;
    if (unSeul)
        return !agendaCommun.trimmed().isEmpty();
    for (const auto& [m, a] : agendas)
        if (!a.trimmed().isEmpty())
            return true;
    return false;
}

QUrl ReglageAgenda::agendaDe(const QString& medecin) const
{
    QString agenda;
    if (unSeul) {
        agenda = agendaCommun.trimmed();
    } else {
        for (const auto& [m, a] : agendas)
            if (plier(m.trimmed()) == plier(medecin.trimmed()))
                agenda = a.trimmed();
    }
    if (agenda.isEmpty() || serveur.trimmed().isEmpty())
        return {};
    // An address is taken as it is; a name alone is a calendar of the server's folder,
    // whatever it holds ("#", "?" or ":" are a name's characters like any other, as the
    // server lists them), written into the address escaped (a name copied already
    // escaped from an address is read as it was meant).
    const QUrl racine = enDossier(QUrl(serveur.trimmed()));
    const bool adresse = agenda.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         agenda.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QUrl u = adresse ? QUrl(agenda)
                           : racine.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(
                                                      QUrl::fromPercentEncoding(agenda.toUtf8()), "/")),
                                                  QUrl::StrictMode));
    if (!u.isValid() || u.host().isEmpty())
        return {};
    return enDossier(u);
}

QString ReglageAgenda::empreinte(const QString& cabinet) const
{
    QStringList texte{QStringLiteral("1"), cabinet, unSeul ? QStringLiteral("commun") : QStringLiteral("par médecin")};
    if (unSeul)
        texte << agendaDe(QString()).toString();
    else
        for (const auto& [m, a] : agendas)
            texte << plier(m.trimmed()) + QLatin1Char('\t') + agendaDe(m).toString();
    return QString::fromLatin1(
        QCryptographicHash::hash(texte.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

ReglageAgenda lireReglageAgenda(const QStringList& lignes)
{
    ReglageAgenda r;
    for (const QString& l : lignes) {
        const QStringList c = l.split(QLatin1Char('\t'));
        if (c.size() == 2 && c[0] == QLatin1String("Serveur"))
            r.serveur = c[1];
        else if (c.size() == 2 && c[0] == QLatin1String("Compte"))
            r.compte = c[1];
        else if (c.size() == 2 && c[0] == QLatin1String("Mode"))
            r.unSeul = c[1] != QLatin1String("ParMedecin");
        else if (c.size() == 2 && c[0] == QLatin1String("Agenda"))
            r.agendaCommun = c[1];
        else if (c.size() == 3 && c[0] == QLatin1String("Medecin"))
            r.agendas.emplace_back(c[1], c[2]);
    }
    return r;
}

QStringList lignesReglageAgenda(const ReglageAgenda& r)
{
    const auto champ = [](QString t) {
        return t.trimmed().replace(QLatin1Char('\t'), QLatin1Char(' '));
    };
    QStringList l{QStringLiteral("Serveur\t") + champ(r.serveur), QStringLiteral("Compte\t") + champ(r.compte),
                  QStringLiteral("Mode\t") + (r.unSeul ? QStringLiteral("Commun") : QStringLiteral("ParMedecin")),
                  QStringLiteral("Agenda\t") + champ(r.agendaCommun)};
    for (const auto& [m, a] : r.agendas)
        l << QStringLiteral("Medecin\t%1\t%2").arg(champ(m), champ(a));
    return l;
}

QString verifierAdresseAgenda(const QString& adresse)
{
    const QUrl u(adresse.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("https") && u.scheme() != QLatin1String("http")) ||
        u.host().isEmpty())
        return QStringLiteral("L'adresse « %1 » n'est pas celle d'un serveur d'agenda : elle commence par https:// "
                              "(ou http://) suivi du nom du serveur, par exemple "
                              "https://nuage.exemple.fr/remote.php/dav/calendars/cabinet/.")
            .arg(adresse.trimmed());
    return {};
}

// ---------------------------------------------------------------- The server's calendars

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

// ---------------------------------------------------------------- Publication

struct PublicationAgenda::Travail {
    Store::VisiteAPublier v;
    // What the server holds (as noted), and what it should hold.
    std::optional<Store::EvenementPublie> publie;
    std::optional<Store::EvenementPublie> voulu;
    QByteArray contenu;
    int essais = 0;
};

PublicationAgenda::PublicationAgenda(std::function<Store*()> base, std::function<QString()> dossier, QObject* parent)
    : QObject(parent), base_(std::move(base)), dossier_(std::move(dossier))
{
    reseau_ = new QNetworkAccessManager(this);
    reseau_->setAutoDeleteReplies(false);
    reprise_ = new QTimer(this);
    reprise_->setSingleShot(true);
    connect(reprise_, &QTimer::timeout, this, &PublicationAgenda::lancerTour);
    // What another workstation queued and could not send (it was closed, or its user
    // has no password here) is sent from here: a count of the queue now and then.
    veille_ = new QTimer(this);
    veille_->setInterval(std::chrono::seconds(30));
    connect(veille_, &QTimer::timeout, this, [this] {
        if (!reprise_->isActive())
            relancer();
    });
}

PublicationAgenda::~PublicationAgenda()
{
    // The replies still open are aborted as the manager goes: their answers are dropped.
    // (The turn to send goes with the store: the window's may already be gone.)
    ++generation_;
    delete reseau_;
    reseau_ = nullptr;
}

void PublicationAgenda::reglerDelais(int premierMs, int dernierMs)
{
    premierDelai_ = premierMs;
    dernierDelai_ = dernierMs;
}

void PublicationAgenda::regler(const ReglageAgenda& r, const QString& motDePasse)
{
    ++generation_;
    reglage_ = r;
    motDePasse_ = motDePasse;
    enTour_ = false;
    rendreLaMain();
    encore_ = false;
    delai_ = 0;
    reprise_->stop();
    Store* s = base_();
    if (!r.actif()) {
        veille_->stop();
        changerEtat(Etat::Arretee);
        return;
    }
    veille_->start();
    // At the start, and with new settings, the calendars are looked at first.
    balayage_ = true;
    changerEtat(Etat::EnCours);
    cabinet_ = lireCabinet();
    registreVu_ = empreinte(QDir(dossier_()).filePath(kFichierExportAgenda));
    empreinteReglage_ = r.empreinte(cabinet_);
    // The whole book queued once for these calendars: a failure is tried again at the
    // next round.
    if (s)
        (void)s->fixerReglagePublie(empreinteReglage_);
    lancerTour();
}

void PublicationAgenda::relancer()
{
    if (etat_ == Etat::Arretee)
        return;
    if (enTour_) {
        encore_ = true;
        return;
    }
    // A server away is tried again when its wait is over, not at each booking: the
    // count of what waits is brought up to date meanwhile.
    if (reprise_->isActive()) {
        if (Store* s = base_()) {
            const auto n = s->compterAPublier();
            if (n.ok() && *n != attente_) {
                attente_ = *n;
                emit etatChange();
            }
        }
        return;
    }
    lancerTour();
}

QString PublicationAgenda::lireCabinet()
{
    // The practice's identifier, as the export draws it once and keeps it in its record;
    // drawn and kept here when no export has been made yet, under the lock of the shared
    // files, so that the UIDs of the export and of the server are one.
    const QString chemin = QDir(dossier_()).filePath(kFichierExportAgenda);
    const auto lire = [&]() -> std::optional<RegistreExport> {
        const auto lignes = lireLignesSiPresent(chemin);
        if (!lignes.ok())
            return std::nullopt;
        for (const QString& l : *lignes)
            if (l.startsWith(QLatin1String("Cabinet\t")))
                return lireRegistreExport(*lignes);
        return RegistreExport{};
    };
    auto r = lire();
    if (r && !r->cabinet.isEmpty())
        return r->cabinet;
    QString trouve, erreur;
    modifierEnCommun(base_(), [&] {
        const auto lignes = lireLignesSiPresent(chemin);
        if (!lignes.ok())
            return false;
        RegistreExport registre = lireRegistreExport(*lignes);
        trouve = registre.cabinet;
        for (const QString& l : *lignes)
            if (l.startsWith(QLatin1String("Cabinet\t")))
                return true;
        return ecrireLignes(chemin, lignesRegistreExport(registre), &erreur);
    }, &erreur);
    return trouve;
}

void PublicationAgenda::lancerTour()
{
    if (enTour_ || !reglage_.actif())
        return;
    Store* s = base_();
    if (!s)
        return;
    // Settings noted by no one yet (the store was replaced, or the first try failed).
    const auto note = s->reglagePublie();
    if (note.ok() && *note != empreinteReglage_) {
        (void)s->fixerReglagePublie(empreinteReglage_);
        balayage_ = true;
    }
    // Read once a round (the export's record grows with the book): a data folder
    // switched to another practice's brings its identifier.
    const QString registre = QDir(dossier_()).filePath(kFichierExportAgenda);
    if (const EmpreinteFichier vu = empreinte(registre); !(vu == registreVu_)) {
        registreVu_ = vu;
        const QString c = lireCabinet();
        if (!c.isEmpty() && c != cabinet_) {
            cabinet_ = c;
            empreinteReglage_ = reglage_.empreinte(cabinet_);
            (void)s->fixerReglagePublie(empreinteReglage_);
            balayage_ = true;
        }
    }
    // Another workstation is sending: it takes what waits here too. Looked at again
    // soon, for when it stops or goes before the end.
    if (!s->prendrePublication()) {
        const auto n = s->compterAPublier();
        attente_ = n.ok() ? *n : attente_;
        reprise_->start(premierDelai_);
        changerEtat(attente_ > 0 ? Etat::EnCours : Etat::AJour);
        return;
    }
    enTour_ = true;
    encore_ = false;
    curseur_ = 0;
    echecs_ = 0;
    detailEchec_.clear();
    const auto n = s->compterAPublier();
    attente_ = n.ok() ? *n : attente_;
    if (attente_ > 0 && etat_ != Etat::Injoignable && etat_ != Etat::Refusee && etat_ != Etat::EnErreur)
        changerEtat(Etat::EnCours);
    if (balayage_) {
        aBalayer_.clear();
        const auto ajouter = [&](const QUrl& u) {
            if (u.isValid() && std::find(aBalayer_.begin(), aBalayer_.end(), u) == aBalayer_.end())
                aBalayer_.push_back(u);
        };
        if (reglage_.unSeul)
            ajouter(reglage_.agendaDe(QString()));
        else
            for (const auto& [m, a] : reglage_.agendas)
                ajouter(reglage_.agendaDe(m));
        balayerSuivant();
        return;
    }
    suivante();
}

void PublicationAgenda::balayerSuivant()
{
    if (aBalayer_.empty()) {
        balayage_ = false;
        suivante();
        return;
    }
    const QUrl agenda = aBalayer_.back();
    aBalayer_.pop_back();
    const QByteArray demande = R"(<?xml version="1.0" encoding="utf-8"?>)"
                               R"(<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>)";
    envoyerRequete("PROPFIND", agenda, {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}}, demande,
                   [this, agenda](int statut, QNetworkReply* r) {
        // A calendar that cannot be listed is said by the events sent to it.
        if (statut != 207) {
            plusTard(&PublicationAgenda::balayerSuivant);
            return;
        }
        const QRegularExpression nom(QStringLiteral("^visite-(\\d+)@%1\\.calvora\\.ics$")
                                         .arg(QRegularExpression::escape(cabinet_)));
        std::vector<Store::EvenementTrouve> trouves;
        for (const auto& [href, etag] : lireMultistatus(r->readAll())) {
            const QString fichier = QUrl::fromPercentEncoding(href.section(QLatin1Char('/'), -1).toUtf8());
            const auto m = nom.match(fichier);
            if (m.hasMatch())
                trouves.push_back({m.captured(1).toLongLong(), adresseEvenement(agenda, fichier.chopped(4)), etag});
        }
        Store* s = base_();
        if (!s || !s->adopterEvenements(trouves)) {
            arreterTour(Etat::EnErreur, QStringLiteral("la base de données n'a pas pu noter ce que tient le serveur"));
            return;
        }
        plusTard(&PublicationAgenda::balayerSuivant);
    });
}

void PublicationAgenda::suivante()
{
    Store* s = base_();
    if (!s) {
        arreterTour(Etat::EnErreur, QStringLiteral("la base de données n'est pas ouverte"));
        return;
    }
    const auto lot = s->visitesAPublier(curseur_, 1);
    if (!lot.ok()) {
        arreterTour(Etat::EnErreur, QStringLiteral("la base de données n'a pas pu être lue"));
        return;
    }
    if (lot->empty()) {
        finirTour();
        return;
    }
    curseur_ = lot->front().num;
    traiter(lot->front());
}

void PublicationAgenda::traiter(const Store::VisiteAPublier& v)
{
    Store* s = base_();
    Travail t;
    t.v = v;
    const auto visite = s->visiteParNum(v.num);
    const auto publie = s->evenementPublie(v.num);
    if (!visite.ok() || !publie.ok()) {
        arreterTour(Etat::EnErreur, QStringLiteral("la base de données n'a pas pu être lue"));
        return;
    }
    t.publie = *publie;
    if (*visite) {
        const auto e = evenementDe(**visite);
        const QUrl agenda = reglage_.agendaDe((*visite)->medecin);
        // A visit whose date does not exist, or whose doctor has no calendar, is not on
        // the server (and leaves it, when it was).
        if (e && agenda.isValid()) {
            RegistreExport r;
            r.cabinet = cabinet_;
            const QString uid = uidVisite(r, v.num);
            Store::EvenementPublie voulu;
            voulu.ressource = adresseEvenement(agenda, uid);
            voulu.empreinte = empreinteEvenement(*e) + (reglage_.unSeul ? QStringLiteral("-T") : QStringLiteral("-M"));
            voulu.sequence = 0;
            if (t.publie)
                voulu.sequence = t.publie->sequence + (t.publie->empreinte == voulu.empreinte ? 0 : 1);
            t.contenu = calendrierDUneVisite(uid, QDateTime::currentDateTimeUtc(), voulu.sequence, *e, reglage_.unSeul);
            t.voulu = voulu;
        }
    }
    envoyer(std::move(t));
}

void PublicationAgenda::envoyer(Travail t)
{
    if (t.publie && (!t.voulu || t.publie->ressource != t.voulu->ressource)) {
        effacerAncien(std::move(t));
        return;
    }
    if (!t.voulu) {
        terminer(t, std::nullopt);
        return;
    }
    // Only what changed is sent.
    if (t.publie && t.publie->empreinte == t.voulu->empreinte) {
        terminer(t, t.publie);
        return;
    }
    deposer(std::move(t));
}

void PublicationAgenda::effacerAncien(Travail t)
{
    Entetes e;
    if (!t.publie->etag.isEmpty())
        e.push_back({"If-Match", t.publie->etag.toUtf8()});
    const QUrl adresse(t.publie->ressource, QUrl::StrictMode);
    envoyerRequete("DELETE", adresse, e, {}, [this, t](int statut, QNetworkReply*) mutable {
        if (statut == 412) {
            relireApresConflit(std::move(t), true);
            return;
        }
        if ((statut >= 200 && statut < 300) || statut == 404 || statut == 410) {
            t.publie.reset();
            if (t.voulu)
                deposer(std::move(t));
            else
                terminer(t, std::nullopt);
            return;
        }
        echecVisite(QStringLiteral("le serveur a refusé d'effacer un rendez-vous (%1)").arg(statut));
    });
}

void PublicationAgenda::deposer(Travail t)
{
    Entetes e{{"Content-Type", "text/calendar; charset=utf-8"}};
    // Created only where nothing is; replaced only as it was noted: another
    // workstation's write in between is seen (412), never written over unseen.
    if (t.publie && !t.publie->etag.isEmpty())
        e.push_back({"If-Match", t.publie->etag.toUtf8()});
    else
        e.push_back({"If-None-Match", "*"});
    const QUrl adresse(t.voulu->ressource, QUrl::StrictMode);
    envoyerRequete("PUT", adresse, e, t.contenu, [this, t](int statut, QNetworkReply* r) mutable {
        if (statut == 412) {
            relireApresConflit(std::move(t), false);
            return;
        }
        if (statut >= 200 && statut < 300) {
            Store::EvenementPublie fait = *t.voulu;
            fait.etag = QString::fromUtf8(entete(r, "ETag"));
            if (fait.etag.isEmpty()) {
                // A server that gives no ETag with its answer is asked for it.
                relireApresConflit(std::move(t), false);
                return;
            }
            terminer(t, fait);
            return;
        }
        echecVisite(statut == 404 || statut == 409
                        ? QStringLiteral("l'agenda %1 n'existe pas sur le serveur : vérifiez son adresse dans Options "
                                         "> Agenda en ligne…")
                              .arg(t.voulu->ressource.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/'))
                        : QStringLiteral("le serveur a refusé un rendez-vous (%1)").arg(statut));
    });
}

void PublicationAgenda::relireApresConflit(Travail t, bool pourEffacer)
{
    // Another workstation (or the user on his phone) wrote the event since it was noted
    // here: the server's copy is read again, and the book, which is the reference, has
    // the last word. A few rounds at most, in case it keeps changing.
    if (++t.essais > 3) {
        echecVisite(QStringLiteral("un rendez-vous change sans cesse sur le serveur"));
        return;
    }
    const QString ressource = pourEffacer ? t.publie->ressource : t.voulu->ressource;
    envoyerRequete("GET", QUrl(ressource, QUrl::StrictMode), {}, {},
                   [this, t, pourEffacer, ressource](int statut, QNetworkReply* r) mutable {
        if (statut == 404 || statut == 410) {
            if (pourEffacer) {
                t.publie.reset();
                if (t.voulu)
                    deposer(std::move(t));
                else
                    terminer(t, std::nullopt);
            } else {
                t.publie.reset();
                deposer(std::move(t));
            }
            return;
        }
        if (statut < 200 || statut >= 300) {
            echecVisite(QStringLiteral("le serveur n'a pas rendu un rendez-vous (%1)").arg(statut));
            return;
        }
        const QString etag = QString::fromUtf8(entete(r, "ETag"));
        const QByteArray corps = r->readAll();
        if (pourEffacer) {
            t.publie->etag = etag;
            effacerAncien(std::move(t));
            return;
        }
        if (!etag.isEmpty() && proprietesDe(corps) == proprietesDe(t.contenu)) {
            // The server already says what the book says (another workstation sent it).
            Store::EvenementPublie fait = *t.voulu;
            fait.etag = etag;
            terminer(t, fait);
            return;
        }
        t.publie = Store::EvenementPublie{ressource, etag, QString(), t.voulu->sequence};
        deposer(std::move(t));
    });
}

void PublicationAgenda::terminer(const Travail& t, const std::optional<Store::EvenementPublie>& e)
{
    Store* s = base_();
    if (!s || !s->noterPublication(t.v.num, t.v.jeton, e)) {
        echecVisite(QStringLiteral("la base de données n'a pas pu noter ce qui est publié"));
        return;
    }
    plusTard(&PublicationAgenda::suivante);
}

void PublicationAgenda::plusTard(void (PublicationAgenda::*etape)())
{
    // The next step from the event loop: the window between two visits, and no depth of
    // calls that grows with a book whose visits need nothing sent.
    const int g = generation_;
    QTimer::singleShot(0, this, [this, g, etape] {
        if (g == generation_)
            (this->*etape)();
    });
}

void PublicationAgenda::envoyerRequete(const QByteArray& verbe, const QUrl& adresse, const Entetes& entetes,
                                       const QByteArray& corps, std::function<void(int, QNetworkReply*)> suite)
{
    QNetworkRequest q = requeteAuServeur(adresse, reglage_.compte, motDePasse_);
    for (const auto& [nom, valeur] : entetes)
        q.setRawHeader(nom, valeur);
    QNetworkReply* r = reseau_->sendCustomRequest(q, verbe, corps);
    const int g = generation_;
    connect(r, &QNetworkReply::finished, this, [this, r, g, adresse, suite = std::move(suite)] {
        r->deleteLater();
        if (g != generation_)
            return;
        const QVariant code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid()) {
            // No answer from the server: it is away (or the network, or its certificate).
            arreterTour(Etat::Injoignable, r->errorString());
            return;
        }
        const int statut = code.toInt();
        if (statut == 401 || statut == 403) {
            arreterTour(Etat::Refusee, statut == 403 ? adresse.toString(QUrl::RemoveUserInfo) : QString());
            return;
        }
        if (statut >= 500) {
            arreterTour(Etat::Injoignable, QStringLiteral("%1 %2").arg(statut).arg(
                                               r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
            return;
        }
        suite(statut, r);
    });
}

void PublicationAgenda::echecVisite(const QString& detail)
{
    // This visit waits for the next round; the others go on.
    ++echecs_;
    detailEchec_ = detail;
    plusTard(&PublicationAgenda::suivante);
}

void PublicationAgenda::arreterTour(Etat e, const QString& detail)
{
    enTour_ = false;
    rendreLaMain();
    detailEchec_ = detail;
    if (Store* s = base_()) {
        const auto n = s->compterAPublier();
        if (n.ok())
            attente_ = *n;
    }
    // A refused account is not tried again at each booking: the next settings or a long
    // wait.
    delai_ = e == Etat::Refusee ? dernierDelai_ : (delai_ == 0 ? premierDelai_ : std::min(delai_ * 2, dernierDelai_));
    reprise_->start(delai_);
    changerEtat(e);
}

void PublicationAgenda::finirTour()
{
    enTour_ = false;
    rendreLaMain();
    Store* s = base_();
    const Lu<qint64> n = s ? s->compterAPublier() : Lu<qint64>(qint64(0));
    attente_ = n.ok() ? *n : attente_;
    if (echecs_ > 0) {
        delai_ = delai_ == 0 ? premierDelai_ : std::min(delai_ * 2, dernierDelai_);
        reprise_->start(delai_);
        changerEtat(Etat::EnErreur);
        return;
    }
    delai_ = 0;
    // Visits written again while this round went on are sent at once.
    if (attente_ > 0 || encore_) {
        if (attente_ == 0)
            changerEtat(Etat::AJour);
        plusTard(&PublicationAgenda::lancerTour);
        return;
    }
    changerEtat(Etat::AJour);
}

void PublicationAgenda::rendreLaMain()
{
    if (Store* s = base_())
        s->rendrePublication();
}

void PublicationAgenda::changerEtat(Etat e)
{
    etat_ = e;
    emit etatChange();
}

QString PublicationAgenda::ligneEtat() const
{
    switch (etat_) {
    case Etat::Injoignable:
        return QStringLiteral("Publication de l'agenda en retard : %1 rendez-vous en attente (serveur injoignable)")
            .arg(attente_);
    case Etat::Refusee:
        // 401: who the account is was not accepted; 403: it was, but may not write there.
        if (!detailEchec_.isEmpty())
            return QStringLiteral("Publication de l'agenda arrêtée : le serveur d'agenda n'autorise pas le compte « %1 » "
                                  "à écrire dans %2 ; vérifiez l'adresse de l'agenda dans Options > Agenda en ligne…")
                .arg(reglage_.compte, detailEchec_.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/'));
        return QStringLiteral("Publication de l'agenda arrêtée : le serveur d'agenda refuse le compte « %1 » ou son mot "
                              "de passe ; corrigez-les dans Options > Agenda en ligne…")
            .arg(reglage_.compte);
    case Etat::EnErreur:
        return QStringLiteral("Publication de l'agenda en retard : %1 rendez-vous en attente (%2)")
            .arg(attente_)
            .arg(detailEchec_);
    default:
        return {};
    }
}

} // namespace calvora
