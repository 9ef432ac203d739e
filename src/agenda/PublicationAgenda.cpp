#include "agenda/PublicationAgenda.h"

#include "agenda/ExportCalendrier.h"
#include "common/FichierTexte.h"
#include "common/Horloge.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace calvora {

namespace {
// Requests on their way at once: what a server of a practice takes without trouble, the
// connections Qt Network keeps open per server.
constexpr int kParallele = 6;
// Visits read from the queue at once.
constexpr int kLot = 32;
// Visits of the book read at each step of its walk (most, in a book of twenty years, are
// older than the window and cost their reading only).
constexpr int kPasDuLivre = 2048;
// Answers noted at once, at most; and the longest they wait to be noted.
constexpr int kNotesParLot = 32;
constexpr int kAttenteNotesMs = 200;
// Visits failed one after the other on the server's errors before the round stops.
constexpr int kErreursAvantArret = 3;
} // namespace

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
    client_ = new ClientCalDav(this);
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
    // A calendar changed on a phone, or by another program, is seen at the latest a day
    // later, even in a program left open for weeks.
    noter_ = new QTimer(this);
    noter_->setSingleShot(true);
    noter_->setInterval(kAttenteNotesMs);
    connect(noter_, &QTimer::timeout, this, [this] {
        noterLot();
        remplir();
    });
    regard_ = new QTimer(this);
    regard_->setInterval(std::chrono::hours(24));
    connect(regard_, &QTimer::timeout, this, [this] {
        balayage_ = true;
        relancer();
    });
}

PublicationAgenda::~PublicationAgenda()
{
    // The replies still open are aborted as the manager goes: their answers are dropped.
    // (The turn to send goes with the store: the window's may already be gone.)
    ++generation_;
    delete client_;
    client_ = nullptr;
}

void PublicationAgenda::reglerDelais(int premierMs, int dernierMs)
{
    premierDelai_ = premierMs;
    dernierDelai_ = dernierMs;
    client_->reglerReprises(premierMs, 5);
}

void PublicationAgenda::reglerRegard(int ms)
{
    regard_->setInterval(ms);
}

QDate PublicationAgenda::debut() const
{
    return reglage_.debutFenetre(aujourdhui());
}

QString PublicationAgenda::empreinteVoulue() const
{
    return reglage_.empreinte(cabinet_) + QLatin1Char('-') +
           debut().toString(QStringLiteral("yyyyMMdd"));
}

void PublicationAgenda::regler(const ReglageAgenda& r, const QString& motDePasse)
{
    // What the server answered is true whatever the settings now.
    noterLot();
    ++generation_;
    reglage_ = r;
    client_->regler(r.compte, motDePasse);
    enTour_ = false;
    rendreLaMain();
    encore_ = false;
    delai_ = 0;
    reprise_->stop();
    anciensMuets_.clear();
    if (!r.actif()) {
        veille_->stop();
        regard_->stop();
        changerEtat(Etat::Arretee);
        return;
    }
    veille_->start();
    regard_->start();
    // At the start, and with new settings, the calendars are looked at first.
    balayage_ = true;
    changerEtat(Etat::EnCours);
    cabinet_ = lireCabinet();
    registreVu_ = empreinte(QDir(dossier_()).filePath(kFichierExportAgenda));
    // The round notes the settings in the store (and has the book walked) when they are
    // new to it.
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
    // Another store (put back from a copy, a data copy, another folder) may hold other
    // notes than what the calendars hold: they are looked at again.
    if (s->identite() != baseVue_ || dossier_() != dossierVu_) {
        baseVue_ = s->identite();
        dossierVu_ = dossier_();
        balayage_ = true;
    }
    // Read once a round (the export's record grows with the book): a data folder
    // switched to another practice's brings its identifier.
    const QString registre = QDir(dossier_()).filePath(kFichierExportAgenda);
    if (const EmpreinteFichier vu = empreinte(registre); !(vu == registreVu_)) {
        registreVu_ = vu;
        const QString c = lireCabinet();
        if (!c.isEmpty() && c != cabinet_)
            cabinet_ = c;
    }
    // Settings noted by no one yet (the store was replaced, the first try failed, or the
    // window moved on with the year).
    const auto note = s->reglagePublie();
    if (note.ok() && *note != empreinteVoulue()) {
        (void)s->fixerReglagePublie(empreinteVoulue(), debut());
        balayage_ = true;
    }
    if (!dernierRegard_.isValid() || dernierRegard_.date() != QDateTime::currentDateTime().date())
        balayage_ = true;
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
    enVol_.clear();
    lot_.clear();
    tentees_.clear();
    livreParcouru_ = false;
    echecs_ = 0;
    erreursServeur_ = 0;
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
    remplir();
}

void PublicationAgenda::balayerSuivant()
{
    if (aBalayer_.empty()) {
        balayage_ = false;
        dernierRegard_ = QDateTime::currentDateTime();
        remplir();
        return;
    }
    const QUrl agenda = aBalayer_.back();
    aBalayer_.pop_back();
    listes_.clear();
    remisDuBalayage_ = 0;
    const QRegularExpression nom(QStringLiteral("^visite-(\\d+)@%1\\.calvora\\.ics$")
                                     .arg(QRegularExpression::escape(cabinet_)));
    const int g = generation_;
    // Each piece of the listing as it arrives: only the practice's events are kept, and
    // noted a piece at a time, the window free between two.
    const auto partie = [this, g, agenda, nom](const ClientCalDav::Evenements& evenements) {
        if (g != generation_)
            return;
        std::vector<Store::EvenementTrouve> trouves;
        for (const auto& [href, etag] : evenements) {
            const QString fichier = QUrl::fromPercentEncoding(href.section(QLatin1Char('/'), -1).toUtf8());
            const auto m = nom.match(fichier);
            if (!m.hasMatch())
                continue;
            const QString ressource = adresseEvenement(agenda, fichier.chopped(4));
            listes_.insert(ressource);
            trouves.push_back({m.captured(1).toLongLong(), ressource, etag});
        }
        Store* s = base_();
        int remis = 0;
        if (!trouves.empty() && s && s->adopterEvenements(trouves, &remis))
            remisDuBalayage_ += remis;
    };
    client_->listerEvenements(
        agenda, debut(), this, partie,
        siRepondu(agenda, 0, [this, agenda](const ReponseCalDav& r) {
            // A calendar that cannot be listed is said by the events sent to it.
            if (r.statut != 207) {
                plusTard(&PublicationAgenda::balayerSuivant);
                return;
            }
            Store* s = base_();
            // The listing is the whole window: what it lacks of what was sent there goes
            // again.
            int remis = 0;
            if (!s || !s->reprendreManquants(adresseEvenement(agenda, QString()).chopped(4), listes_,
                                             debut(), &remis)) {
                arreterTour(Etat::EnErreur, QStringLiteral("la base de données n'a pas pu noter ce que tient le serveur"));
                return;
            }
            remis_ += remis + remisDuBalayage_;
            listes_.clear();
            plusTard(&PublicationAgenda::balayerSuivant);
        }));
}

void PublicationAgenda::remplir()
{
    if (!enTour_)
        return;
    Store* s = base_();
    if (!s) {
        arreterTour(Etat::EnErreur, QStringLiteral("la base de données n'est pas ouverte"));
        return;
    }
    while (enVol_.size() < kParallele) {
        if (lot_.empty()) {
            const auto lot = s->visitesAPublier(kLot, enVol_ + tentees_ + enNote_);
            if (!lot.ok()) {
                arreterTour(Etat::EnErreur, QStringLiteral("la base de données n'a pas pu être lue"));
                return;
            }
            lot_.assign(lot->begin(), lot->end());
        }
        if (lot_.empty()) {
            if (livreParcouru_)
                break;
            // Nothing waits: the next step of the book's walk, from the event loop (most
            // steps of an old book queue nothing).
            const int lus = s->prendreDuLivre(kPasDuLivre);
            if (lus < 0) {
                arreterTour(Etat::EnErreur, QStringLiteral("la base de données n'a pas pu être lue"));
                return;
            }
            livreParcouru_ = lus == 0;
            if (!livreParcouru_) {
                plusTard(&PublicationAgenda::remplir);
                return;
            }
            continue;
        }
        const Store::VisiteAPublier v = lot_.front();
        lot_.pop_front();
        if (enVol_.contains(v.num) || tentees_.contains(v.num) || enNote_.contains(v.num))
            continue;
        enVol_.insert(v.num);
        traiter(v);
        if (!enTour_)
            return;
    }
    if (enVol_.isEmpty() && lot_.empty()) {
        if (!aNoter_.empty()) {
            noterLot();
            // Visits written again meanwhile are still queued: looked at once more.
            plusTard(&PublicationAgenda::remplir);
            return;
        }
        finirTour();
    }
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
    // A visit purged with its year leaves its event on the calendar: the doctor's past.
    if (!*visite && t.publie && t.publie->purge) {
        terminer(t, t.publie);
        return;
    }
    if (*visite) {
        const auto fiche = s->laboParNom((*visite)->labo);
        if (!fiche.ok()) {
            arreterTour(Etat::EnErreur, QStringLiteral("la base de données n'a pas pu être lue"));
            return;
        }
        const auto e = evenementDe(**visite, *fiche ? &**fiche : nullptr);
        // A visit older than the window is not sent; one already sent follows the book.
        if (e && !t.publie && e->jour < debut()) {
            terminer(t, std::nullopt);
            return;
        }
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
        if (!reglage_.surSesServeurs(QUrl(t.publie->ressource)))
            effacerSurAncienServeur(std::move(t));
        else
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

void PublicationAgenda::effacerSurAncienServeur(Travail t)
{
    const QUrl adresse(t.publie->ressource, QUrl::StrictMode);
    const QString origine = adresse.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                             QUrl::RemoveUserInfo)
                                .toString();
    const auto suite = [this, origine](Travail t, bool efface) {
        if (!efface) {
            ++laisses_;
            ancienServeur_ = origine;
        }
        t.publie.reset();
        if (t.voulu)
            deposer(std::move(t));
        else
            terminer(t, std::nullopt);
    };
    if (anciensMuets_.contains(origine)) {
        suite(std::move(t), false);
        return;
    }
    const int g = generation_;
    const QString etag = t.publie->etag;
    client_->effacer(adresse, etag, this, [this, g, origine, suite, t](const ReponseCalDav& r) mutable {
        if (g != generation_)
            return;
        if (r.statut == 0)
            anciensMuets_.insert(origine);
        suite(std::move(t), (r.statut >= 200 && r.statut < 300) || r.statut == 404 || r.statut == 410);
    });
}

void PublicationAgenda::effacerAncien(Travail t)
{
    const QUrl adresse(t.publie->ressource, QUrl::StrictMode);
    const QString etag = t.publie->etag;
    const qint64 num = t.v.num;
    client_->effacer(adresse, etag, this, siRepondu(adresse, num, [this, t](const ReponseCalDav& r) mutable {
        const int statut = r.statut;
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
        echecVisite(t.v.num, QStringLiteral("le serveur a refusé d'effacer un rendez-vous (%1)").arg(statut));
    }));
}

void PublicationAgenda::deposer(Travail t)
{
    // Created only where nothing is; replaced only as it was noted: another
    // workstation's write in between is seen (412), never written over unseen.
    const QUrl adresse(t.voulu->ressource, QUrl::StrictMode);
    const QString etag = t.publie ? t.publie->etag : QString();
    const QByteArray contenu = t.contenu;
    const qint64 num = t.v.num;
    client_->deposer(adresse, contenu, etag, this, siRepondu(adresse, num, [this, t](const ReponseCalDav& r) mutable {
        const int statut = r.statut;
        if (statut == 412) {
            relireApresConflit(std::move(t), false);
            return;
        }
        if (statut >= 200 && statut < 300) {
            Store::EvenementPublie fait = *t.voulu;
            fait.etag = r.etag;
            if (fait.etag.isEmpty()) {
                // A server that gives no ETag with its answer is asked for it.
                relireApresConflit(std::move(t), false);
                return;
            }
            terminer(t, fait);
            return;
        }
        echecVisite(t.v.num,
                    statut == 404 || statut == 409
                        ? QStringLiteral("l'agenda %1 n'existe pas sur le serveur : vérifiez son adresse dans Options "
                                         "> Agenda en ligne…")
                              .arg(t.voulu->ressource.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/'))
                        : QStringLiteral("le serveur a refusé un rendez-vous (%1)").arg(statut));
    }));
}

void PublicationAgenda::relireApresConflit(Travail t, bool pourEffacer)
{
    // Another workstation (or the user on his phone) wrote the event since it was noted
    // here: the server's copy is read again, and the book, which is the reference, has
    // the last word. A few rounds at most, in case it keeps changing.
    if (++t.essais > 3) {
        echecVisite(t.v.num, QStringLiteral("un rendez-vous change sans cesse sur le serveur"));
        return;
    }
    const QString ressource = pourEffacer ? t.publie->ressource : t.voulu->ressource;
    const QUrl adresse(ressource, QUrl::StrictMode);
    const qint64 num = t.v.num;
    client_->lire(adresse, this, siRepondu(adresse, num, [this, t, pourEffacer, ressource](const ReponseCalDav& r) mutable {
        const int statut = r.statut;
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
            echecVisite(t.v.num, QStringLiteral("le serveur n'a pas rendu un rendez-vous (%1)").arg(statut));
            return;
        }
        const QString etag = r.etag;
        const QByteArray& corps = r.corps;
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
    }));
}

void PublicationAgenda::terminer(const Travail& t, const std::optional<Store::EvenementPublie>& e)
{
    aNoter_.push_back({t.v.num, t.v.jeton, e});
    enNote_.insert(t.v.num);
    enVol_.remove(t.v.num);
    if (int(aNoter_.size()) >= kNotesParLot)
        noterLot();
    else if (!noter_->isActive())
        noter_->start();
    plusTard(&PublicationAgenda::remplir);
}

void PublicationAgenda::noterLot()
{
    noter_->stop();
    if (aNoter_.empty())
        return;
    std::vector<Store::NotePublication> lot;
    lot.swap(aNoter_);
    enNote_.clear();
    Store* s = base_();
    if (s && s->noterPublications(lot))
        return;
    // Each waits for the next round, when it is found as sent.
    for (const Store::NotePublication& n : lot) {
        ++echecs_;
        tentees_.insert(n.num);
    }
    detailEchec_ = QStringLiteral("la base de données n'a pas pu noter ce qui est publié");
    noterEchec(detailEchec_);
}

void PublicationAgenda::finVisite(qint64 num)
{
    enVol_.remove(num);
    // The next visits from the event loop: the window between two, and no depth of calls
    // that grows with a book whose visits need nothing sent.
    plusTard(&PublicationAgenda::remplir);
}

void PublicationAgenda::plusTard(void (PublicationAgenda::*etape)())
{
    const int g = generation_;
    QTimer::singleShot(0, this, [this, g, etape] {
        if (g == generation_)
            (this->*etape)();
    });
}

ClientCalDav::Suite PublicationAgenda::siRepondu(const QUrl& adresse, qint64 num, ClientCalDav::Suite suite)
{
    const int g = generation_;
    return [this, g, adresse, num, suite = std::move(suite)](const ReponseCalDav& r) {
        if (g != generation_)
            return;
        if (r.statut == 0) {
            // No answer from the server: it is away (or the network, or its certificate).
            arreterTour(Etat::Injoignable, r.erreur);
            return;
        }
        if (r.statut == 401 || r.statut == 403) {
            arreterTour(Etat::Refusee, r.statut == 403 ? adresse.toString(QUrl::RemoveUserInfo) : QString());
            return;
        }
        if (r.statut >= 500 || r.statut == 429) {
            // Answered, with an error, after the client's own tries: this visit waits for
            // the next round; a server that keeps failing stops the round.
            const QString detail = QStringLiteral("le serveur d'agenda répond « %1 %2 »").arg(r.statut).arg(r.raison);
            if (++erreursServeur_ >= kErreursAvantArret) {
                arreterTour(Etat::EnErreur, detail);
                return;
            }
            if (num == 0)
                plusTard(&PublicationAgenda::balayerSuivant);
            else
                echecVisite(num, detail);
            return;
        }
        erreursServeur_ = 0;
        suite(r);
    };
}

void PublicationAgenda::echecVisite(qint64 num, const QString& detail)
{
    // This visit waits for the next round; the others go on.
    ++echecs_;
    tentees_.insert(num);
    detailEchec_ = detail;
    noterEchec(detail);
    finVisite(num);
}

void PublicationAgenda::noterEchec(const QString& detail)
{
    dernierEchec_ = detail;
    dernierEchecLe_ = QDateTime::currentDateTime();
}

void PublicationAgenda::arreterTour(Etat e, const QString& detail)
{
    // What was answered is noted; what is on its way is dropped with its answers: asked
    // again at the next round.
    noterLot();
    ++generation_;
    enTour_ = false;
    enVol_.clear();
    lot_.clear();
    rendreLaMain();
    detailEchec_ = detail;
    noterEchec(e == Etat::Injoignable ? QStringLiteral("serveur injoignable") + (detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail))
               : e == Etat::Refusee   ? QStringLiteral("compte « %1 » refusé par le serveur").arg(reglage_.compte)
                                      : detail);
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
    if (laisses_ > 0) {
        annonceLaisses_ = laisses_;
        laisses_ = 0;
    }
    if (echecs_ > 0) {
        delai_ = delai_ == 0 ? premierDelai_ : std::min(delai_ * 2, dernierDelai_);
        reprise_->start(delai_);
        changerEtat(Etat::EnErreur);
        return;
    }
    delai_ = 0;
    // What the look before the round put back is said once the calendars are as the
    // book says, until the next round.
    if (remis_ > 0 && attente_ == 0) {
        annonceRemis_ = remis_;
        remis_ = 0;
    }
    if (attente_ == 0)
        derniereReussite_ = QDateTime::currentDateTime();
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
            .arg(detailEchec_.isEmpty() ? QStringLiteral("le serveur d'agenda a refusé des rendez-vous")
                                        : detailEchec_);
    case Etat::AJour: {
        QStringList dit;
        if (annonceRemis_ == 1)
            dit << QStringLiteral("1 rendez-vous modifié ou effacé dans l'agenda en ligne a été remis comme dans le carnet");
        else if (annonceRemis_ > 1)
            dit << QStringLiteral("%1 rendez-vous modifiés ou effacés dans l'agenda en ligne ont été remis comme dans le "
                                  "carnet")
                       .arg(annonceRemis_);
        if (annonceLaisses_ == 1)
            dit << QStringLiteral("1 rendez-vous publié sur l'ancien serveur d'agenda %1 n'a pas pu y être effacé")
                       .arg(ancienServeur_);
        else if (annonceLaisses_ > 1)
            dit << QStringLiteral("%1 rendez-vous publiés sur l'ancien serveur d'agenda %2 n'ont pas pu y être effacés")
                       .arg(annonceLaisses_)
                       .arg(ancienServeur_);
        return dit.join(QStringLiteral(" ; "));
    }
    default:
        return {};
    }
}

QString PublicationAgenda::resume() const
{
    if (etat_ == Etat::Arretee)
        return {};
    const QString format = QStringLiteral("dd/MM/yyyy à HH:mm");
    QStringList l;
    l << QStringLiteral("Rendez-vous publiés : ceux du %1 et après.")
             .arg(debut().toString(QStringLiteral("dd/MM/yyyy")));
    l << (derniereReussite_.isValid()
              ? QStringLiteral("Dernière publication complète : le %1.").arg(derniereReussite_.toString(format))
              : QStringLiteral("Aucune publication complète depuis le démarrage de Calvora."));
    if (attente_ > 0)
        l << QStringLiteral("%1 rendez-vous en attente.").arg(attente_);
    if (!dernierEchec_.isEmpty())
        l << QStringLiteral("Dernier échec, le %1 : %2.").arg(dernierEchecLe_.toString(format), dernierEchec_);
    return l.join(QLatin1Char('\n'));
}

} // namespace calvora
