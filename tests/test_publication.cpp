// The doctors' calendars kept current on a real CalDAV server (radicale on 127.0.0.1),
// by two workstations on one store, a file or a server database: what the server holds
// is read back from its folder with a parser the program does not use.
#include "GrappePg.h"
#include "LectureICalendrier.h"
#include "Radicale.h"
#include "agenda/ExportCalendrier.h"
#include "agenda/PublicationAgenda.h"
#include "common/FichierTexte.h"
#include "common/Horloge.h"
#include "store/ServeurPg.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QRegularExpression>
#include <QTimer>
#include <map>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace calvora;
using essai::GrappePg;
using essai::ServeurRadicale;

namespace {

// The network and the timers need an event loop, which the other tests of this program
// do not.
void assurerApplication()
{
    static int argc = 1;
    static char nom[] = "tests_logique";
    static char* argv[] = {nom, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

enum class Moteur { Fichier, Serveur };

class Publication : public ::testing::TestWithParam<Moteur> {
protected:
    void SetUp() override
    {
        if (ServeurRadicale::programme().isEmpty())
            GTEST_SKIP() << "radicale n'est pas installé (paquet radicale) : pas de serveur d'agenda pour ces tests";
        if (GetParam() == Moteur::Serveur && !GrappePg::instance())
            GTEST_SKIP() << "pas de serveur PostgreSQL sur cette machine (paquet postgresql)";
        assurerApplication();
        // The window of dates counts from the first of January of last year: the visits of
        // these tests (March 2025) are in it whatever the day the tests run.
        fixerAujourdhui(QDate(2025, 6, 15));
        radicale_ = std::make_unique<ServeurRadicale>();
        ASSERT_TRUE(radicale_->demarrer());
        for (const char* a : {"tous", "dupont", "martin"})
            radicale_->creerAgenda(QString::fromLatin1(a));
        QString erreur;
        if (GetParam() == Moteur::Fichier) {
            fichier_ = dossier_.filePath("Quarvel.mdb");
            ASSERT_TRUE(Store::creer(fichier_, &erreur)) << erreur.toStdString();
            a_ = Store::ouvrir(fichier_, &erreur);
            b_ = Store::ouvrir(fichier_, &erreur);
        } else {
            connexion_ = GrappePg::instance()->nouvelleBase();
            ASSERT_TRUE(creerSurServeur(connexion_, &erreur)) << erreur.toStdString();
            a_ = Store::ouvrirServeur(connexion_, &erreur);
            b_ = Store::ouvrirServeur(connexion_, &erreur);
        }
        ASSERT_TRUE(a_ && b_) << erreur.toStdString();
        pa_ = poste(a_.get());
        pb_ = poste(b_.get());
    }

    void TearDown() override { fixerAujourdhui(QDate()); }

    std::unique_ptr<PublicationAgenda> poste(Store* s)
    {
        auto p = std::make_unique<PublicationAgenda>([s] { return s; }, [this] { return dossier_.path(); });
        // A server away is tried again soon, not after seconds.
        p->reglerDelais(50, 400);
        return p;
    }

    ReglageAgenda unSeulAgenda() const
    {
        ReglageAgenda r;
        r.serveur = radicale_->racine();
        r.compte = ServeurRadicale::kCompte;
        r.unSeul = true;
        r.agendaCommun = QStringLiteral("tous");
        return r;
    }

    // A write made by a tool of the practice's other than these workstations' own
    // commands (a move, a doctor renamed): the store's triggers queue it all the same.
    void ecrireSql(const QString& sql)
    {
        if (GetParam() == Moteur::Serveur) {
            GrappePg::executer(connexion_, sql);
            return;
        }
        sqlite3* db = connecter(fichier_, SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(db);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg), SQLITE_OK) << msg;
        sqlite3_free(msg);
        sqlite3_close(db);
    }

    // Both workstations told of a write (the window does so for its own, and for the
    // others' through its periodic look), then let run until nothing waits.
    void publierPartout()
    {
        pa_->relancer();
        pb_->relancer();
        // A workstation without settings publishes nothing.
        const auto fini = [](const PublicationAgenda& p) {
            return p.etat() == PublicationAgenda::Etat::AJour || p.etat() == PublicationAgenda::Etat::Arretee;
        };
        attendre([&] { return fini(*pa_) && fini(*pb_) && a_->compterAPublier().ok() && *a_->compterAPublier() == 0; });
    }

    static void attendre(const std::function<bool()>& fini, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!fini() && t.elapsed() < ms) {
            QEventLoop boucle;
            QTimer::singleShot(10, &boucle, &QEventLoop::quit);
            boucle.exec();
        }
        EXPECT_TRUE(fini()) << "la publication n'a pas fini à temps";
    }

    qint64 reserver(Store& s, const QString& medecin, const QString& labo, const QString& jour,
                    const QString& heure = QString())
    {
        const qint64 n = s.ajouterVisite({0, medecin, labo, jour, QStringLiteral("03"), QStringLiteral("2025"), heure});
        EXPECT_GT(n, 0) << s.derniereErreur().toStdString();
        return n;
    }

    // What the book says every calendar should hold, as the export writes it (the same
    // UID and event), without SEQUENCE (the export counts its own) or STATUS.
    QStringList attendus(bool titreAvecMedecin, const QString& medecin = QString())
    {
        std::vector<LigneVisite> toutes;
        for (const char* m : {"DUPONT", "MARTIN", "DURAND", "LEROY"}) {
            const auto v = *a_->visitesMedecin(QString::fromLatin1(m));
            if (medecin.isEmpty() || medecin == QLatin1String(m))
                toutes.insert(toutes.end(), v.begin(), v.end());
        }
        const auto registre = lireRegistreExport(*lireLignesSiPresent(dossier_.filePath(kFichierExportAgenda)));
        const auto x = exporterICalendrier(toutes, registre, titreAvecMedecin ? QString() : medecin,
                                           QDateTime::currentDateTimeUtc());
        QStringList r;
        for (const QString& l : calvora::test::relireICalendrier(x.contenu)) {
            QStringList c = l.split(QLatin1Char('|'));
            c.removeAt(2);
            c.removeAt(1);
            r << c.join(QLatin1Char('|'));
        }
        r.sort();
        return r;
    }
    // The server's events, SEQUENCE left out.
    QStringList surLeServeur(const QString& agenda) const
    {
        QStringList r;
        for (const QString& l : radicale_->evenements(agenda)) {
            QStringList c = l.split(QLatin1Char('|'));
            c.removeAt(1);
            r << c.join(QLatin1Char('|'));
        }
        return r;
    }
    QString sequenceSurLeServeur(const QString& agenda, qint64 num) const
    {
        for (const QString& l : radicale_->evenements(agenda))
            if (l.startsWith(QStringLiteral("visite-%1@").arg(num)))
                return l.section(QLatin1Char('|'), 1, 1);
        return {};
    }
    // The requests made to the server's events since the last call.
    QStringList evenementsDemandes()
    {
        return radicale_->requetes().filter(QRegularExpression(QStringLiteral("^(PUT|GET|DELETE) ")));
    }
    int fichiersSurLeServeur(const QString& agenda) const
    {
        return int(QDir(radicale_->dossierAgenda(agenda)).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
    }

    // The UID of visit num's event, as the export's record makes it.
    QString uid(qint64 num) const
    {
        return uidVisite(lireRegistreExport(*lireLignesSiPresent(dossier_.filePath(kFichierExportAgenda))), num);
    }

    // Two visits booked and published, then the store file copied (as a safety copy is):
    // the first visit's number; the copy's path in *copie.
    qint64 publierDeuxVisitesEtCopier(QString* copie)
    {
        const qint64 v1 = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
        reserver(*a_, QStringLiteral("MARTIN"), QStringLiteral("BETA"), QStringLiteral("11"));
        pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
        publierPartout();
        *copie = dossier_.filePath("copie.mdb");
        EXPECT_TRUE(QFile::copy(fichier_, *copie));
        return v1;
    }

    // A request made to the server by someone else than the workstations (the doctor's
    // phone): its HTTP status.
    int ecrireSurLeServeur(const QByteArray& verbe, qint64 num, const QByteArray& corps)
    {
        QNetworkRequest q{QUrl(radicale_->racine() + QStringLiteral("tous/") +
                               QString::fromLatin1(QUrl::toPercentEncoding(uid(num))) + QStringLiteral(".ics"))};
        q.setRawHeader("Authorization",
                       "Basic " + (ServeurRadicale::kCompte + ':' + ServeurRadicale::kMotDePasse).toUtf8().toBase64());
        q.setRawHeader("Content-Type", "text/calendar; charset=utf-8");
        QNetworkAccessManager reseau;
        QNetworkReply* rep = reseau.sendCustomRequest(q, verbe, corps);
        QEventLoop boucle;
        QObject::connect(rep, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
        boucle.exec();
        const int statut = rep->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete rep;
        return statut;
    }
    // The doctor's phone (python3-caldav) deletes the event of visit num, or retitles it.
    void telephone(const QString& action, qint64 num, const QString& titre = QString())
    {
        QStringList arguments{QStringLiteral(CALVORA_TELEPHONE), radicale_->racine() + QStringLiteral("tous/"),
                              ServeurRadicale::kCompte, ServeurRadicale::kMotDePasse, action, uid(num)};
        if (!titre.isEmpty())
            arguments << titre;
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), arguments);
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    static bool telephoneDisponible()
    {
        return QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import caldav"}) == 0;
    }

    // The event of visit num as the server holds it, its title changed.
    QByteArray changeSurLeTelephone(qint64 num)
    {
        for (const QFileInfo& i : QDir(radicale_->dossierAgenda("tous")).entryInfoList(QDir::Files)) {
            QFile f(i.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray octets = f.readAll();
            if (octets.contains(QStringLiteral("UID:visite-%1@").arg(num).toLatin1()))
                return QByteArray(octets).replace("SUMMARY:Visite médicale", "SUMMARY:Changé sur le téléphone");
        }
        ADD_FAILURE() << "pas d'événement pour la visite " << num;
        return {};
    }

    // The store file put back from copie (what a restore does) and the program started
    // again on it, then let run until nothing waits.
    void remettreEtRedemarrer(const QString& copie)
    {
        pa_.reset();
        pb_.reset();
        a_.reset();
        b_.reset();
        ASSERT_TRUE(QFile::remove(fichier_));
        ASSERT_TRUE(QFile::copy(copie, fichier_));
        a_ = Store::ouvrir(fichier_);
        ASSERT_TRUE(a_);
        pa_ = poste(a_.get());
        pb_ = poste(a_.get());
        pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
        publierPartout();
    }

    QTemporaryDir dossier_;
    QString fichier_, connexion_;
    std::unique_ptr<ServeurRadicale> radicale_;
    std::unique_ptr<Store> a_, b_;
    std::unique_ptr<PublicationAgenda> pa_, pb_;
};

// Bookings, a move, a laboratory and a doctor renamed, a removal, made on either
// workstation: each reaches the one calendar once, as the export would write it.
TEST_P(Publication, ChaqueEcritureArriveUneFoisDepuisLesDeuxPostes)
{
    ASSERT_GT(a_->ajouterLabo(QStringLiteral("ALPHA")), 0);
    // The book as it was before publication was set: sent whole at the first round.
    const qint64 v1 = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"),
                               QStringLiteral("10H30"));
    reserver(*a_, QStringLiteral("MARTIN"), QStringLiteral("BÊTA; «labo», \\ long nom"), QStringLiteral("11"));
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    pb_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(surLeServeur("tous").size(), 2);
    EXPECT_EQ(surLeServeur("tous"), attendus(true));

    // Each write sends what it changed, the other events left as they are on the server.
    const struct {
        const char* quoi;
        int changes;
        std::function<void()> ecrire;
    } ecritures[] = {
        {"réservation sur B", 1,
         [&] { reserver(*b_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("14")); }},
        {"déplacement", 1,
         [&] { ecrireSql(QStringLiteral("UPDATE \"Visite\" SET \"Jour\" = '12' WHERE \"Num\" = %1").arg(v1)); }},
        {"laboratoire renommé sur B", 2,
         [&] {
             const auto l = *b_->laboParNom(QStringLiteral("ALPHA"));
             ASSERT_TRUE(l);
             ASSERT_TRUE(b_->renommerLabo(l->num, QStringLiteral("ALPHA"), QStringLiteral("ALPHA-PHARMA")));
         }},
        {"médecin renommé", 1,
         [&] { ecrireSql(QStringLiteral("UPDATE \"Visite\" SET \"Medecin\" = 'DURAND' WHERE \"Medecin\" = 'MARTIN'")); }},
        {"suppression sur A", 1,
         [&] { ASSERT_TRUE(a_->supprimerVisiteNum(v1, QStringLiteral("ALPHA-PHARMA"), QStringLiteral("DUPONT"))); }},
    };
    const auto contenus = [&] {
        std::map<QString, QByteArray> r;
        for (const QFileInfo& i : QDir(radicale_->dossierAgenda("tous")).entryInfoList(QDir::Files)) {
            QFile f(i.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                r[i.fileName()] = f.readAll();
        }
        return r;
    };
    for (const auto& e : ecritures) {
        SCOPED_TRACE(e.quoi);
        const auto avant = contenus();
        e.ecrire();
        publierPartout();
        const auto apres = contenus();
        int changes = 0;
        for (const auto& [nom, octets] : apres)
            changes += avant.count(nom) == 0 || avant.at(nom) != octets;
        for (const auto& [nom, octets] : avant)
            changes += apres.count(nom) == 0;
        EXPECT_EQ(changes, e.changes);
        const QStringList serveur = surLeServeur("tous");
        EXPECT_EQ(serveur, attendus(true));
        // One resource per visit: nothing doubled by the two workstations.
        EXPECT_EQ(fichiersSurLeServeur("tous"), serveur.size());
    }
    EXPECT_TRUE(surLeServeur("tous").join('\n').contains(QStringLiteral("(DURAND)")));
    EXPECT_EQ(pa_->ligneEtat(), QString());
}

// The server stopped while the workstations book, move and remove: the delay is told on
// one line, and once the server is back everything that waited arrives, once.
TEST_P(Publication, ServeurArreteEnCheminPuisRevenu)
{
    const qint64 v1 = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    pb_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    ASSERT_EQ(surLeServeur("tous").size(), 1);

    radicale_->arreter();
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("GAMMA"), QStringLiteral("17"), QStringLiteral("9h"));
    const qint64 v3 = reserver(*b_, QStringLiteral("MARTIN"), QStringLiteral("DELTA"), QStringLiteral("18"));
    ecrireSql(QStringLiteral("UPDATE \"Visite\" SET \"Jour\" = '19' WHERE \"Num\" = %1").arg(v3));
    ASSERT_TRUE(a_->supprimerVisiteNum(v1, QStringLiteral("ALPHA"), QStringLiteral("DUPONT")));
    pa_->relancer();
    pb_->relancer();
    attendre([&] { return pa_->etat() == PublicationAgenda::Etat::Injoignable; });
    EXPECT_EQ(pa_->ligneEtat(),
              QStringLiteral("Publication de l'agenda en retard : 3 rendez-vous en attente (serveur injoignable)"));
    // The book did not wait: the writes are all there.
    EXPECT_EQ(a_->visitesMedecin(QStringLiteral("DUPONT"))->size(), 1u);

    ASSERT_TRUE(radicale_->demarrer());
    // No one told: the workstations try again by themselves.
    attendre([&] { return pa_->etat() == PublicationAgenda::Etat::AJour && *a_->compterAPublier() == 0; }, 10000);
    publierPartout();
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(fichiersSurLeServeur("tous"), 2);
    EXPECT_EQ(pa_->ligneEtat(), QString());
    EXPECT_EQ(pb_->ligneEtat(), QString());
}

// Two workstations with publication set send each change once between them: one takes
// the turn, the other leaves what waits to it. Another workstation (a process of its
// own) holding the turn keeps these from sending; killed, it lets them take over.
TEST_P(Publication, UnPosteALaFoisEtLeTourPasseQuandIlDisparait)
{
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    pb_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    radicale_->requetes();

    for (const char* jour : {"10", "11", "12", "13"})
        reserver(*b_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QString::fromLatin1(jour));
    publierPartout();
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    // Four events created, nothing more: no event sent twice, found taken (412) and read
    // back. (A workstation's look at the calendars as it starts, PROPFIND, is its own.)
    const QStringList requetes = evenementsDemandes();
    EXPECT_EQ(requetes.size(), 4) << requetes.join('\n').toStdString();
    EXPECT_EQ(requetes.filter(QRegularExpression(QStringLiteral("^PUT "))).size(), 4);

    QProcess autre;
    autre.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    autre.start(QStringLiteral(CALVORA_LABOS), {GetParam() == Moteur::Serveur ? connexion_ : fichier_, "publier"});
    ASSERT_TRUE(autre.waitForReadyRead(10000));
    ASSERT_EQ(autre.readLine().trimmed(), "1");
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("BÊTA"), QStringLiteral("14"));
    pa_->relancer();
    pb_->relancer();
    QElapsedTimer t;
    t.start();
    attendre([&] { return t.elapsed() > 1000; });
    EXPECT_EQ(evenementsDemandes(), QStringList());
    EXPECT_EQ(*a_->compterAPublier(), 1);
    // Someone else is on it: no delay to tell here.
    EXPECT_EQ(pa_->ligneEtat(), QString());

    autre.kill();
    autre.waitForFinished();
    attendre([&] { return *a_->compterAPublier() == 0; }, 10000);
    publierPartout();
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(evenementsDemandes().size(), 1);
}

// A visit written again as it was (a field rewritten with its own value, a laboratory's
// card changed) is queued, and found unchanged: nothing is sent.
TEST_P(Publication, RienNEstEnvoyeDeNouveauPourUneVisiteInchangee)
{
    const qint64 v = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    reserver(*a_, QStringLiteral("MARTIN"), QStringLiteral("ALPHA"), QStringLiteral("11"));
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    radicale_->requetes();

    ecrireSql(QStringLiteral("UPDATE \"Visite\" SET \"Heure\" = \"Heure\""));
    ecrireSql(QStringLiteral("UPDATE \"Visite\" SET \"Jour\" = '10' WHERE \"Num\" = %1").arg(v));
    ASSERT_EQ(*a_->compterAPublier(), 2);
    publierPartout();
    EXPECT_EQ(evenementsDemandes(), QStringList());
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
}

// A visit moved keeps its event: the same UID updated in place, its SEQUENCE raised, no
// cancellation and no second event.
TEST_P(Publication, UnRendezVousDeplaceResteLeMemeEvenement)
{
    ASSERT_GT(a_->ajouterLabo(QStringLiteral("ALPHA")), 0);
    const qint64 v = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"),
                              QStringLiteral("10H30"));
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    ASSERT_EQ(fichiersSurLeServeur("tous"), 1);
    const int avant = sequenceSurLeServeur("tous", v).toInt();
    radicale_->requetes();

    const auto r = a_->deplacerVisite(v, {v, "DUPONT", "ALPHA", "10", "03", "2025", "10H30"},
                                      {v, "DUPONT", "ALPHA", "17", "03", "2025", "11H00"},
                                      [](int, const QString&) { return true; });
    ASSERT_EQ(r.etat, Store::Deplacement::Etat::Deplacee);
    publierPartout();
    const QStringList demandes = evenementsDemandes();
    EXPECT_TRUE(demandes.filter(QRegularExpression(QStringLiteral("^DELETE "))).isEmpty()) << demandes.join("|").toStdString();
    const QStringList envois = demandes.filter(QRegularExpression(QStringLiteral("^PUT ")));
    ASSERT_EQ(envois.size(), 1) << demandes.join("|").toStdString();
    EXPECT_TRUE(envois[0].contains(uid(v))) << envois[0].toStdString();
    EXPECT_EQ(fichiersSurLeServeur("tous"), 1);
    EXPECT_EQ(sequenceSurLeServeur("tous", v).toInt(), avant + 1);
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
}

namespace {

// A relay between the workstation and the calendar server, in the test's own event
// loop: the first request that starts with the verb given runs pendant() before it goes
// on to the server, as if the server took its time to answer it.
// A local server the workstations are given instead of the calendar server, that passes
// on to it (on its port) what it is asked.
class Intermediaire : public QTcpServer {
public:
    explicit Intermediaire(quint16 portServeur) : portServeur_(portServeur) {}
    // The calendars' folder as reached through it.
    QString racine(const QString& racineServeur) const
    {
        return QString(racineServeur).replace(QStringLiteral(":%1/").arg(portServeur_),
                                              QStringLiteral(":%1/").arg(serverPort()));
    }

protected:
    quint16 portServeur_;
};

class Relais : public Intermediaire {
public:
    Relais(quint16 portServeur, QByteArray verbe, std::function<void()> pendant)
        : Intermediaire(portServeur), verbe_(std::move(verbe)), pendant_(std::move(pendant))
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection()) {
                auto* serveur = new QTcpSocket(client);
                serveur->connectToHost(QHostAddress::LocalHost, portServeur_);
                serveur->waitForConnected(5000);
                connect(client, &QTcpSocket::readyRead, client, [this, client, serveur] {
                    const QByteArray octets = client->readAll();
                    if (!fait_ && octets.startsWith(verbe_ + ' ')) {
                        fait_ = true;
                        pendant_();
                    }
                    serveur->write(octets);
                });
                connect(serveur, &QTcpSocket::readyRead, client, [client, serveur] { client->write(serveur->readAll()); });
                connect(serveur, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    bool fait() const { return fait_; }

private:
    QByteArray verbe_;
    std::function<void()> pendant_;
    bool fait_ = false;
};

// Between the workstations and the calendar server, one request per connection: every
// n-th request is answered here "503 Service Unavailable" (Retry-After: 0) instead of
// going on, as a busy server or its proxy answers now and then.
class Perturbateur : public Intermediaire {
public:
    // intercepter, when given, may answer a request itself (true) instead of passing it on.
    using Interception = std::function<bool(const QByteArray& requete, QTcpSocket* client)>;
    Perturbateur(quint16 portServeur, int chaque, Interception intercepter = {})
        : Intermediaire(portServeur), chaque_(chaque), intercepter_(std::move(intercepter))
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection()) {
                auto* recu = new QByteArray;
                connect(client, &QObject::destroyed, [recu] { delete recu; });
                connect(client, &QTcpSocket::readyRead, client, [this, client, recu] {
                    *recu += client->readAll();
                    const qsizetype fin = recu->indexOf("\r\n\r\n");
                    if (fin < 0)
                        return;
                    static const QRegularExpression longueur(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
                    const auto m = longueur.match(QString::fromLatin1(recu->left(fin + 2)));
                    if (recu->size() < fin + 4 + (m.hasMatch() ? m.captured(1).toLongLong() : 0))
                        return;
                    const QByteArray requete = *recu;
                    recu->clear();
                    if (intercepter_ && intercepter_(requete, client))
                        return;
                    if (chaque_ > 0 && ++vues_ % chaque_ == 0) {
                        ++refusees_;
                        client->write("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 0\r\nContent-Length: 0\r\n"
                                      "Connection: close\r\n\r\n");
                        client->disconnectFromHost();
                        return;
                    }
                    auto* serveur = new QTcpSocket(client);
                    serveur->connectToHost(QHostAddress::LocalHost, portServeur_);
                    serveur->waitForConnected(5000);
                    const qsizetype ligne = requete.indexOf("\r\n");
                    serveur->write(requete.left(ligne + 2) + "Connection: close\r\n" + requete.mid(ligne + 2));
                    connect(serveur, &QTcpSocket::readyRead, client, [client, serveur] { client->write(serveur->readAll()); });
                    connect(serveur, &QTcpSocket::disconnected, client, [client, serveur] {
                        client->write(serveur->readAll());
                        client->disconnectFromHost();
                    });
                });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    int refusees() const { return refusees_; }

private:
    int chaque_;
    Interception intercepter_;
    int vues_ = 0;
    int refusees_ = 0;
};

} // namespace

// A server that answers one request in three "503, try again": each refused request is
// sent again alone, the others go on, nothing is lost and the window never reads that the
// server cannot be reached. A server that answers every request so stops the round, and
// the line says what it answers.
TEST_P(Publication, UnServeurQuiRefuseParfoisNeRetardeQueSaRequete)
{
    for (int jour = 3; jour <= 14; ++jour)
        reserver(*a_, jour % 2 ? QStringLiteral("DUPONT") : QStringLiteral("MARTIN"), QStringLiteral("ALPHA"),
                 QStringLiteral("%1").arg(jour, 2, 10, QLatin1Char('0')));
    Perturbateur perturbateur(quint16(QUrl(radicale_->racine()).port()), 3);
    ASSERT_TRUE(perturbateur.isListening());
    ReglageAgenda r = unSeulAgenda();
    r.serveur = perturbateur.racine(r.serveur);
    QStringList etats;
    QObject::connect(pa_.get(), &PublicationAgenda::etatChange, [&] {
        if (pa_->etat() != PublicationAgenda::Etat::AJour && pa_->etat() != PublicationAgenda::Etat::EnCours)
            etats << pa_->ligneEtat();
    });
    pa_->regler(r, ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_GE(perturbateur.refusees(), 4);
    EXPECT_EQ(etats, QStringList());
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(pa_->ligneEtat(), QString());

    Perturbateur toujours(quint16(QUrl(radicale_->racine()).port()), 1);
    r.serveur = toujours.racine(unSeulAgenda().serveur);
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("BETA"), QStringLiteral("20"));
    pa_->regler(r, ServeurRadicale::kMotDePasse);
    attendre([&] { return pa_->etat() == PublicationAgenda::Etat::EnErreur; });
    // The calendars' address changed with the relay: every visit is to go there.
    EXPECT_EQ(pa_->ligneEtat(), QStringLiteral("Publication de l'agenda en retard : 13 rendez-vous en attente (le serveur "
                                               "d'agenda répond « 503 Service Unavailable »)"));
}

// The practice moves its calendars to another server while the old one is off: the
// events noted on the old one are tried there once and left, the book reaches the new
// one whole, and the line says once what stayed on the old server.
TEST_P(Publication, LeServeurChangeDAdressePendantQueLAncienEstArrete)
{
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    reserver(*a_, QStringLiteral("MARTIN"), QStringLiteral("BETA"), QStringLiteral("11"));
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    ASSERT_EQ(fichiersSurLeServeur("tous"), 2);
    const QString ancien = QUrl(radicale_->racine()).adjusted(QUrl::RemovePath).toString();

    radicale_->arreter();
    auto nouveau = std::make_unique<ServeurRadicale>();
    ASSERT_TRUE(nouveau->demarrer());
    nouveau->creerAgenda(QStringLiteral("tous"));
    std::swap(radicale_, nouveau);
    reserver(*b_, QStringLiteral("MARTIN"), QStringLiteral("GAMMA"), QStringLiteral("12"));
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(fichiersSurLeServeur("tous"), 3);
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(pa_->ligneEtat(), QStringLiteral("2 rendez-vous publiés sur l'ancien serveur d'agenda %1 n'ont pas pu y "
                                               "être effacés")
                                    .arg(ancien));
    // Not in the way of what follows.
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("DELTA"), QStringLiteral("13"));
    publierPartout();
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
}

// A calendar whose listing runs to megabytes (here 15 MB, 350,000 events of another
// program, after one of the practice's changed there): read and noted as it arrives,
// the practice's event taken into account before the rest has come; then published as
// the book says.
TEST_P(Publication, UneListeDemesureeEstLueAMesureQuElleArrive)
{
    const qint64 v1 = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    reserver(*a_, QStringLiteral("MARTIN"), QStringLiteral("BETA"), QStringLiteral("11"));
    bool demesuree = false, vuAvantLaFin = false, repondu = false;
    Perturbateur perturbateur(
        quint16(QUrl(radicale_->racine()).port()), 0, [&](const QByteArray& requete, QTcpSocket* client) {
            if (!demesuree || repondu || !requete.startsWith("REPORT "))
                return false;
            repondu = true;
            const QString chemin = QString::fromLatin1(requete).section(QLatin1Char(' '), 1, 1);
            client->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml; charset=utf-8\r\n"
                          "Connection: close\r\n\r\n<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>" +
                          (chemin + QString::fromLatin1(QUrl::toPercentEncoding(uid(v1))) + QStringLiteral(".ics")).toUtf8() +
                          "</d:href><d:propstat><d:prop><d:getetag>\"change-ailleurs\"</d:getetag></d:prop>"
                          "</d:propstat></d:response>");
            client->flush();
            // The rest held back until the practice's event is seen noted (or long enough
            // to say it was not).
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 10000 && !vuAvantLaFin) {
                QEventLoop boucle;
                QTimer::singleShot(20, &boucle, &QEventLoop::quit);
                boucle.exec();
                vuAvantLaFin = *b_->compterAPublier() == 1;
            }
            QByteArray reste;
            reste.reserve(16 * 1024 * 1024);
            for (int i = 0; i < 350000; ++i)
                reste += "<d:response><d:href>/x/" + QByteArray::number(i) + ".ics</d:href></d:response>";
            client->write(reste + "</d:multistatus>");
            client->disconnectFromHost();
            return true;
        });
    ReglageAgenda r = unSeulAgenda();
    r.serveur = perturbateur.racine(r.serveur);
    pa_->regler(r, ServeurRadicale::kMotDePasse);
    publierPartout();
    ASSERT_EQ(surLeServeur("tous"), attendus(true));

    // The program started again: its look at the calendar meets the listing.
    demesuree = true;
    pa_ = poste(a_.get());
    pa_->regler(r, ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_TRUE(repondu);
    EXPECT_TRUE(vuAvantLaFin);
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(pa_->etat(), PublicationAgenda::Etat::AJour);
}

// A long publication (the book walked at the first start) and a visit booked meanwhile:
// the booking goes before what is left of the book.
TEST_P(Publication, UneReservationPasseDevantLeLivre)
{
    std::vector<LigneVisite> livre;
    for (int i = 0; i < 150; ++i)
        livre.push_back({0, QStringLiteral("DUPONT"), QStringLiteral("LABO %1").arg(i),
                         QStringLiteral("%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), QStringLiteral("03"),
                         QStringLiteral("2025"), QString()});
    ASSERT_TRUE(a_->ajouterVisites(livre)) << a_->derniereErreur().toStdString();
    qint64 nouvelle = 0;
    Relais relais(quint16(QUrl(radicale_->racine()).port()), "PUT", [&] {
        nouvelle = reserver(*b_, QStringLiteral("MARTIN"), QStringLiteral("URGENT"), QStringLiteral("28"));
        pa_->relancer();
    });
    ReglageAgenda r = unSeulAgenda();
    r.serveur = relais.racine(r.serveur);
    radicale_->requetes();
    pa_->regler(r, ServeurRadicale::kMotDePasse);
    publierPartout();
    ASSERT_GT(nouvelle, 0);
    const QStringList puts = evenementsDemandes().filter(QStringLiteral("PUT "));
    ASSERT_EQ(puts.size(), 151);
    qsizetype rang = -1;
    const QRegularExpression sienne(QStringLiteral("visite-%1(@|%40)").arg(nouvelle));
    for (qsizetype i = 0; i < puts.size(); ++i)
        if (puts[i].contains(sienne))
            rang = i;
    EXPECT_GE(rang, 0);
    EXPECT_LT(rang, 50) << "la réservation est partie en " << rang << "e position sur 151";
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
}

// A visit changed on another workstation while its event is on its way to the server:
// the answer to that request must not take the change off the queue. A second request
// follows, and the calendar shows the visit as it is now.
TEST_P(Publication, UneVisiteChangeePendantSonEnvoiEstEnvoyeeDeNouveau)
{
    const qint64 v = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"),
                              QStringLiteral("09H00"));
    Relais relais(quint16(QUrl(radicale_->racine()).port()), "PUT", [&] {
        ecrireSql(QStringLiteral("UPDATE \"Visite\" SET \"Heure\" = '16H30' WHERE \"Num\" = %1").arg(v));
    });
    ASSERT_TRUE(relais.isListening());
    ReglageAgenda r = unSeulAgenda();
    r.serveur = relais.racine(r.serveur);
    pa_->regler(r, ServeurRadicale::kMotDePasse);
    radicale_->requetes();
    publierPartout();
    EXPECT_TRUE(relais.fait());
    EXPECT_EQ(evenementsDemandes().filter(QStringLiteral("PUT ")).size(), 2);
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_TRUE(surLeServeur("tous").join(QString()).contains(QStringLiteral("2025-03-10T16:30:00"))) << surLeServeur("tous").join(" | ").toStdString();
}

// The doctor deletes an event on his phone (another client of the calendar server): the
// next start of the publication, which lists the calendar, finds it missing and sends
// it again; the book's other events are left as they are.
TEST_P(Publication, UnEvenementEffaceAilleursEstRemisAuDemarrage)
{
    const qint64 v1 = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    reserver(*a_, QStringLiteral("MARTIN"), QStringLiteral("BETA"), QStringLiteral("11"));
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    ASSERT_EQ(fichiersSurLeServeur("tous"), 2);
    const int statut = ecrireSurLeServeur("DELETE", v1, QByteArray());
    ASSERT_TRUE(statut >= 200 && statut < 300) << statut;
    ASSERT_EQ(fichiersSurLeServeur("tous"), 1);
    // The program started again.
    pa_ = poste(a_.get());
    pb_ = poste(b_.get());
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    radicale_->requetes();
    publierPartout();
    EXPECT_EQ(fichiersSurLeServeur("tous"), 2);
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(evenementsDemandes().filter(QStringLiteral("PUT ")).size(), 1);
    // Said once on the window's line, with the number put back.
    EXPECT_EQ(pa_->ligneEtat(),
              QStringLiteral("1 rendez-vous modifié ou effacé dans l'agenda en ligne a été remis comme dans le carnet"));

    // Two more: one deleted, one whose title the doctor edited.
    const qint64 v2 = v1 + 1;
    ASSERT_TRUE(ecrireSurLeServeur("DELETE", v1, QByteArray()) < 300);
    ASSERT_TRUE(ecrireSurLeServeur("PUT", v2, changeSurLeTelephone(v2)) < 300);
    pa_ = poste(a_.get());
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(pa_->ligneEtat(),
              QStringLiteral("2 rendez-vous modifiés ou effacés dans l'agenda en ligne ont été remis comme dans le carnet"));
}

// While the program runs, the doctor deletes an event on his phone and retitles another:
// the look at the calendars the publication makes by itself (daily; sooner here) puts
// both back as the book says, without a restart or a write, and the line says so once.
TEST_P(Publication, UnTelephoneChangeLAgendaPendantQueLeProgrammeTourne)
{
    if (!telephoneDisponible())
        GTEST_SKIP() << "python3-caldav n'est pas installé : pas de téléphone pour ce test";
    const qint64 v1 = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    const qint64 v2 = reserver(*a_, QStringLiteral("MARTIN"), QStringLiteral("BETA"), QStringLiteral("11"));
    pa_->reglerRegard(500);
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    ASSERT_EQ(surLeServeur("tous"), attendus(true));
    telephone(QStringLiteral("supprimer"), v1);
    telephone(QStringLiteral("titre"), v2, QStringLiteral("Déjeuner"));
    ASSERT_EQ(fichiersSurLeServeur("tous"), 1);
    attendre([&] { return !pa_->ligneEtat().isEmpty(); });
    EXPECT_EQ(pa_->ligneEtat(),
              QStringLiteral("2 rendez-vous modifiés ou effacés dans l'agenda en ligne ont été remis comme dans le carnet"));
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
}

// What is published is a window of dates: by default from the first of January of last
// year (2024 here), and every visit to come. An older visit is not sent; a window set
// earlier in the dialog sends it, and the default again leaves its event where it is.
TEST_P(Publication, SeulsLesRendezVousDeLaFenetreSontPublies)
{
    const qint64 ancienne = a_->ajouterVisite({0, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"),
                                               QStringLiteral("20"), QStringLiteral("12"), QStringLiteral("2023"), {}});
    ASSERT_GT(ancienne, 0);
    a_->ajouterVisite({0, QStringLiteral("DUPONT"), QStringLiteral("BETA"), QStringLiteral("02"), QStringLiteral("01"),
                       QStringLiteral("2024"), {}});
    a_->ajouterVisite({0, QStringLiteral("MARTIN"), QStringLiteral("GAMMA"), QStringLiteral("05"), QStringLiteral("09"),
                       QStringLiteral("2026"), {}});
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(fichiersSurLeServeur("tous"), 2);
    EXPECT_FALSE(surLeServeur("tous").join('\n').contains(QStringLiteral("2023-12-20")));

    ReglageAgenda r = unSeulAgenda();
    r.depuis = QDate(2023, 1, 1);
    pa_->regler(r, ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(fichiersSurLeServeur("tous"), 3);

    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    radicale_->requetes();
    publierPartout();
    EXPECT_EQ(fichiersSurLeServeur("tous"), 3);
    EXPECT_EQ(evenementsDemandes(), QStringList());
}

// "Purger les Rendez-vous" of a year takes old rows out of the store, not visits out of
// the doctors' past: their events stay on the calendars, at once and after every later
// look; a visit deleted the same day is still removed.
TEST_P(Publication, UnePurgeLaisseLesAgendasCommeIlsSont)
{
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    const qint64 supprimee = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("BETA"), QStringLiteral("11"));
    for (const char* jour : {"03", "04"})
        a_->ajouterVisite({0, QStringLiteral("MARTIN"), QStringLiteral("GAMMA"), QString::fromLatin1(jour),
                           QStringLiteral("05"), QStringLiteral("2024"), {}});
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    ASSERT_EQ(fichiersSurLeServeur("tous"), 4);
    const QStringList avant = surLeServeur("tous");

    ASSERT_TRUE(a_->supprimerVisiteNum(supprimee, QStringLiteral("BETA"), QStringLiteral("DUPONT")));
    ASSERT_EQ(b_->purgerAnnee(QStringLiteral("2024")), 2);
    publierPartout();
    EXPECT_EQ(fichiersSurLeServeur("tous"), 3);
    // The program started again: its look at the calendar leaves them too.
    pa_ = poste(a_.get());
    pb_ = poste(b_.get());
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(fichiersSurLeServeur("tous"), 3);
    QStringList attendu = attendus(true);
    for (const QString& e : avant)
        if (e.contains(QStringLiteral("2024-05-")))
            attendu << e;
    attendu.sort();
    EXPECT_EQ(surLeServeur("tous"), attendu);
    EXPECT_EQ(pa_->ligneEtat(), QString());
}

// Each event tells the doctor whom to call: the representative's name and telephone and
// the laboratory's, as the card holds them (the export writes the same); a telephone
// changed on the card, on another workstation, reaches the calendar.
TEST_P(Publication, LaFicheDuLaboratoireAccompagneLeRendezVous)
{
    const qint64 alpha = a_->ajouterLabo(QStringLiteral("ALPHA"));
    ASSERT_GT(alpha, 0);
    for (const auto& [champ, valeur] : {std::pair{ChampLabo::Nom, "M. Durand"}, std::pair{ChampLabo::TelP, "06 12 34 56 78"},
                                        std::pair{ChampLabo::Tel, "01 45 67 89 10"}})
        ASSERT_EQ(a_->majChampLabo(alpha, champ, QString::fromUtf8(valeur)).etat(), Ecriture::Etat::Faite);
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    reserver(*a_, QStringLiteral("MARTIN"), QStringLiteral("SANS FICHE"), QStringLiteral("11"));
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    pb_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    // The descriptions as the server keeps them, their folded lines joined.
    const auto descriptions = [&] {
        QStringList r;
        for (const QFileInfo& i : QDir(radicale_->dossierAgenda("tous")).entryInfoList(QDir::Files)) {
            QFile f(i.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString t = QString::fromUtf8(f.readAll()).replace(QStringLiteral("\r\n "), QString());
            static const QRegularExpression description(QStringLiteral("\nDESCRIPTION:([^\r\n]*)"));
            if (const auto m = description.match(t); m.hasMatch())
                r << m.captured(1);
        }
        r.sort();
        return r;
    };
    EXPECT_EQ(descriptions(), (QStringList{"Laboratoire ALPHA\\, reçu par DUPONT\\nDélégué : M. Durand\\, tél. 06 12 "
                                           "34 56 78\\nLaboratoire : tél. 01 45 67 89 10",
                                           "Laboratoire SANS FICHE\\, reçu par MARTIN"}));

    ASSERT_EQ(b_->majChampLabo(alpha, ChampLabo::TelP, QStringLiteral("07 00 00 00 00")).etat(), Ecriture::Etat::Faite);
    publierPartout();
    EXPECT_TRUE(descriptions().join('|').contains(QStringLiteral("M. Durand\\, tél. 07 00 00 00 00")))
        << descriptions().join('|').toStdString();

    // The export says the same.
    const auto x = exporterICalendrier(*a_->visitesMedecin(QStringLiteral("DUPONT")), RegistreExport{}, QString(),
                                       QDateTime::currentDateTimeUtc(), fichesParLabo(*a_->labos()));
    EXPECT_TRUE(QString::fromUtf8(x.contenu).replace(QStringLiteral("\r\n "), QString())
                    .contains(QStringLiteral("Délégué : M. Durand\\, tél. 07 00 00 00 00")));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, Publication, ::testing::Values(Moteur::Fichier, Moteur::Serveur),
                         [](const auto& i) { return i.param == Moteur::Fichier ? "Fichier" : "Serveur"; });

class PublicationFichier : public Publication {};

// One calendar per doctor: the title without the doctor, a visit moved to another
// doctor leaves one calendar for the other, a doctor without calendar is not published;
// changed to one calendar for all, the book goes there and leaves the others.
TEST_P(PublicationFichier, UnAgendaParMedecinPuisUnPourTous)
{
    ReglageAgenda r = unSeulAgenda();
    r.unSeul = false;
    r.agendas = {{QStringLiteral("dupont"), QStringLiteral("dupont")},
                 {QStringLiteral("MARTIN"), radicale_->racine() + QStringLiteral("martin/")}};
    const qint64 v1 = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    reserver(*a_, QStringLiteral("MARTIN"), QStringLiteral("BETA"), QStringLiteral("11"), QStringLiteral("14:00"));
    reserver(*a_, QStringLiteral("LEROY"), QStringLiteral("GAMMA"), QStringLiteral("12"));
    pa_->regler(r, ServeurRadicale::kMotDePasse);
    pb_->regler(r, ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(surLeServeur("dupont"), attendus(false, QStringLiteral("DUPONT")));
    EXPECT_EQ(surLeServeur("martin"), attendus(false, QStringLiteral("MARTIN")));
    EXPECT_EQ(surLeServeur("tous"), QStringList());

    ecrireSql(QStringLiteral("UPDATE Visite SET Medecin = 'MARTIN' WHERE Num = %1").arg(v1));
    publierPartout();
    EXPECT_EQ(surLeServeur("dupont"), QStringList());
    EXPECT_EQ(surLeServeur("martin"), attendus(false, QStringLiteral("MARTIN")));
    EXPECT_EQ(surLeServeur("martin").size(), 2);

    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    pb_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(surLeServeur("tous").size(), 3);
    EXPECT_EQ(fichiersSurLeServeur("dupont") + fichiersSurLeServeur("martin"), 0);
}

// An event written on the server by someone else since it was published (the doctor on
// his phone, another program): the server answers 412, the event is read again and the
// book has the last word; one removed there is made again.
// A calendar named with characters an address gives a meaning to ("#", "?", ":"), and
// accents and spaces, as the server lists it: the events go there.
TEST_P(PublicationFichier, AgendaAuNomQuiNEstPasUneAdresse)
{
    const QString nom = QStringLiteral("Dr Léa #2 : a?b");
    radicale_->creerAgenda(nom);
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    ReglageAgenda r = unSeulAgenda();
    r.agendaCommun = nom;
    pa_->regler(r, ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(surLeServeur(nom), attendus(true));
    EXPECT_EQ(pa_->ligneEtat(), QString());
}

TEST_P(PublicationFichier, ConflitSurLeServeurResoluParLeLivre)
{
    const qint64 v1 = reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    const QByteArray change = changeSurLeTelephone(v1);
    const struct {
        const char* quoi;
        QByteArray verbe, corps;
        const char* jour;
    } cas[] = {{"modifié ailleurs", "PUT", change, "12"}, {"effacé ailleurs", "DELETE", {}, "13"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        const int statut = ecrireSurLeServeur(c.verbe, v1, c.corps);
        EXPECT_TRUE(statut >= 200 && statut < 300) << statut;
        ecrireSql(QStringLiteral("UPDATE Visite SET Jour = '%1' WHERE Num = %2").arg(QLatin1String(c.jour)).arg(v1));
        publierPartout();
        EXPECT_EQ(surLeServeur("tous"), attendus(true));
        EXPECT_EQ(pa_->ligneEtat(), QString());
    }
}

// The store put back from an older copy (a restore) while the server kept going: at the
// next start the server's events are looked at; the one of a visit the book no longer
// has leaves, the one changed on the phone meanwhile is brought back to the book, and
// those that say what the book says are left alone.
TEST_P(PublicationFichier, LeServeurSuitUnLivreRemisEnArriere)
{
    QString copie;
    const qint64 v1 = publierDeuxVisitesEtCopier(&copie);
    ASSERT_FALSE(HasFailure());
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("GAMMA"), QStringLiteral("12"));
    publierPartout();
    ASSERT_EQ(fichiersSurLeServeur("tous"), 3);
    const int statut = ecrireSurLeServeur("PUT", v1, changeSurLeTelephone(v1));
    EXPECT_TRUE(statut >= 200 && statut < 300) << statut;
    const auto octets = [&](qint64 num) {
        QFile f(radicale_->dossierAgenda("tous") + "/" + uid(num) + ".ics");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray v2Avant = octets(v1 + 1);
    ASSERT_FALSE(v2Avant.isEmpty());

    remettreEtRedemarrer(copie);
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
    EXPECT_EQ(fichiersSurLeServeur("tous"), 2);
    EXPECT_EQ(octets(v1 + 1), v2Avant);
}

// A visit deleted (its event removed from the calendar), then brought back by putting
// back a copy of the store made before: the copy remembers the event as sent, and the
// start that follows finds it missing on the server and sends it again.
TEST_P(PublicationFichier, UneVisiteRemiseParUneRestaurationRevientSurLAgenda)
{
    QString copie;
    const qint64 v1 = publierDeuxVisitesEtCopier(&copie);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(a_->supprimerVisiteNum(v1, QStringLiteral("ALPHA"), QStringLiteral("DUPONT")));
    publierPartout();
    ASSERT_EQ(fichiersSurLeServeur("tous"), 1);

    remettreEtRedemarrer(copie);
    EXPECT_EQ(fichiersSurLeServeur("tous"), 2);
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
}

// A refused password, or a calendar the account may not write to: publication stops
// with one French sentence (not tried again at each booking), and goes on once the
// settings are right.
TEST_P(PublicationFichier, CompteRefusePuisCorrige)
{
    reserver(*a_, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("10"));
    ReglageAgenda autreCompte = unSeulAgenda();
    autreCompte.agendaCommun = radicale_->racine().replace(QStringLiteral("/cabinet/"), QStringLiteral("/autre/")) +
                               QStringLiteral("visites/");
    const struct {
        const char* quoi;
        ReglageAgenda reglage;
        QString motDePasse, ligne;
    } cas[] = {
        {"mot de passe refusé", unSeulAgenda(), QStringLiteral("faux"),
         QStringLiteral("Publication de l'agenda arrêtée : le serveur d'agenda refuse le compte « cabinet » ou son mot "
                        "de passe ; corrigez-les dans Options > Agenda en ligne…")},
        {"agenda d'un autre compte", autreCompte, ServeurRadicale::kMotDePasse,
         QStringLiteral("Publication de l'agenda arrêtée : le serveur d'agenda n'autorise pas le compte « cabinet » à "
                        "écrire dans %1 ; vérifiez l'adresse de l'agenda dans Options > Agenda en ligne…")
             .arg(autreCompte.agendaCommun)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        pa_->regler(c.reglage, c.motDePasse);
        attendre([&] { return pa_->etat() == PublicationAgenda::Etat::Refusee; });
        EXPECT_EQ(pa_->ligneEtat(), c.ligne);
        EXPECT_EQ(surLeServeur("tous"), QStringList());
    }
    pa_->regler(unSeulAgenda(), ServeurRadicale::kMotDePasse);
    publierPartout();
    EXPECT_EQ(surLeServeur("tous"), attendus(true));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, PublicationFichier, ::testing::Values(Moteur::Fichier),
                         [](const auto&) { return "Fichier"; });

} // namespace

// The calendars of a folder's answer, as a Nextcloud and a Radicale write it: calendars
// only, by their name in the folder, with their title when it says more.
// A listing read a piece at a time, cut anywhere (in a tag, in an address, inside an
// accented letter or an entity): the same events as read whole.
TEST(ListeDesEvenements, LueParMorceauxCommeEntiere)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?><d:multistatus xmlns:d="DAV:">)"
                           R"(<d:response><d:href>/c/tous/visite-1%40x.calvora.ics</d:href><d:propstat><d:prop>)"
                           R"(<d:getetag>"e1"</d:getetag></d:prop></d:propstat></d:response>)"
                           "<d:response><d:href>/c/tous/\xc3\xa9t\xc3\xa9&amp;hiver.ics</d:href><d:propstat><d:prop>"
                           R"(<d:getetag>W/"e2"</d:getetag></d:prop></d:propstat></d:response></d:multistatus>)";
    const auto entier = lireMultistatus(xml);
    ASSERT_EQ(entier.size(), 2u);
    EXPECT_EQ(entier[1].first, QStringLiteral("/c/tous/été&hiver.ics"));
    EXPECT_EQ(entier[1].second, QStringLiteral("W/\"e2\""));
    for (qsizetype coupe = 1; coupe < xml.size(); ++coupe) {
        LecteurMultistatus l;
        auto r = l.lire(xml.left(coupe));
        const auto suite = l.lire(xml.mid(coupe));
        r.insert(r.end(), suite.begin(), suite.end());
        EXPECT_EQ(r, entier) << "coupé à " << coupe;
    }
}

TEST(AgendasDuServeur, LusDansLaReponseDuDossier)
{
    const QByteArray nuage = R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:cal="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/">
 <d:response><d:href>/remote.php/dav/calendars/cabinet/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat></d:response>
 <d:response><d:href>/remote.php/dav/calendars/cabinet/personal/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/><cal:calendar/></d:resourcetype>
  <d:displayname>Personnel</d:displayname></d:prop></d:propstat></d:response>
 <d:response><d:href>https://nuage.exemple.fr/remote.php/dav/calendars/cabinet/dr%20l%C3%A9a/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/><cal:calendar/></d:resourcetype>
  <d:displayname>dr léa</d:displayname></d:prop></d:propstat></d:response>
 <d:response><d:href>/remote.php/dav/calendars/cabinet/inbox/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/><cal:schedule-inbox/></d:resourcetype></d:prop></d:propstat>
 </d:response>
 <d:response><d:href>/remote.php/dav/addressbooks/users/cabinet/contacts/</d:href>
  <d:propstat><d:prop><d:resourcetype><d:collection/><cal:calendar/></d:resourcetype></d:prop></d:propstat></d:response>
</d:multistatus>)";
    const QByteArray radicale = R"(<?xml version='1.0' encoding='utf-8'?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><response><href>/cabinet/</href><propstat><prop>
<resourcetype><principal/><collection/></resourcetype></prop></propstat></response><response><href>/cabinet/tous/</href>
<propstat><prop><resourcetype><C:calendar/><collection/></resourcetype><displayname>cabinet/tous</displayname></prop>
</propstat></response><response><href>/cabinet/dupont/</href><propstat><prop><resourcetype><C:calendar/><collection/></resourcetype></prop></propstat>
</response></multistatus>)";
    const struct {
        const char* cas;
        QByteArray reponse;
        QUrl dossier;
        std::vector<AgendaDuServeur> agendas;
    } cas[] = {
        {"Nextcloud", nuage, QUrl("https://nuage.exemple.fr/remote.php/dav/calendars/cabinet"),
         {{"dr léa", ""}, {"personal", "Personnel"}}},
        {"Radicale", radicale, QUrl("http://127.0.0.1:5232/cabinet/"), {{"dupont", ""}, {"tous", ""}}},
        {"une réponse coupée", radicale.left(radicale.indexOf("<href>/cabinet/dupont")),
         QUrl("http://127.0.0.1:5232/cabinet/"), {{"tous", ""}}},
        {"pas du XML", "Bad Gateway", QUrl("http://127.0.0.1:5232/cabinet/"), {}},
        {"des noms répétés, en capitales ou non",
         "<multistatus xmlns='DAV:' xmlns:C='urn:ietf:params:xml:ns:caldav'>" +
             QByteArray("<response><href>/c/Martin/</href><propstat><prop><resourcetype><C:calendar/></resourcetype>"
                        "</prop></propstat></response>")
                 .repeated(2) +
             "<response><href>/c/dupont/</href><propstat><prop><resourcetype><C:calendar/></resourcetype></prop>"
             "</propstat></response></multistatus>",
         QUrl("http://h/c/"), {{"dupont", ""}, {"Martin", ""}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        EXPECT_EQ(lireAgendasDuDossier(c.reponse, c.dossier), c.agendas);
    }
}

// A server that answers a folder's listing with far more than any list of calendars (a
// wrong address, a server gone wrong): the answer is not read whole, and the user is
// told, at once.
TEST(AgendasDuServeur, ReponseDemesureeArreteeEtDite)
{
    assurerApplication();
    QTcpServer serveur;
    ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
    const QByteArray reponse = "<response><href>/c/agenda/</href><propstat><prop><resourcetype><C:calendar/>"
                               "</resourcetype></prop></propstat></response>";
    const QByteArray corps = "<multistatus xmlns='DAV:' xmlns:C='urn:ietf:params:xml:ns:caldav'>" +
                             reponse.repeated(64 * 1024) + "</multistatus>";
    QObject::connect(&serveur, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = serveur.nextPendingConnection();
        s->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
                 QByteArray::number(corps.size()) + "\r\n\r\n" + corps);
    });
    QNetworkAccessManager reseau;
    std::optional<Lu<std::vector<AgendaDuServeur>>> resultat;
    QObject contexte;
    chercherAgendas(reseau, QStringLiteral("http://127.0.0.1:%1/c/").arg(serveur.serverPort()), "cabinet", "x",
                    &contexte, [&](Lu<std::vector<AgendaDuServeur>> r) { resultat = std::move(r); });
    QElapsedTimer t;
    t.start();
    while (!resultat && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(resultat);
    ASSERT_FALSE(resultat->ok());
    EXPECT_EQ(resultat->erreur(),
              QStringLiteral("Les agendas du serveur n'ont pas pu être lus : la réponse du serveur est bien trop grande "
                             "pour une liste d'agendas (plus de 4 Mo) : vérifiez que l'adresse est celle du dossier des "
                             "agendas du compte."));
}
