// Options > "Agenda en ligne…" and the publication as the window runs it, against a real
// CalDAV server (radicale on 127.0.0.1).
#include "Radicale.h"
#include "agenda/AgendaEnLigne.h"
#include "common/CoffreMotDePasse.h"
#include "store/RepertoireDonnees.h"
#include "ui/Fixture.h"

#include <QApplication>
#include <QCompleter>
#include <QDateEdit>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

namespace calvora::test {

namespace {

using essai::ServeurRadicale;

class AgendaEnLigneFenetre : public FenetreTest {
protected:
    void SetUp() override
    {
        FenetreTest::SetUp();
        if (ServeurRadicale::programme().isEmpty())
            GTEST_SKIP() << "radicale n'est pas installé (paquet radicale) : pas de serveur d'agenda pour ces tests";
        // The user's own configuration folder is this test's, and no keyring answers (as
        // over ssh): the password goes to the owner-only file.
        configAvant_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", chemin("config").toUtf8());
        qputenv("CALVORA_SANS_TROUSSEAU", "1");
        radicale_ = std::make_unique<ServeurRadicale>();
        radicale_->creerAgenda("dupont");
    }
    void TearDown() override
    {
        FenetreTest::TearDown();
        radicale_.reset();
        qputenv("XDG_CONFIG_HOME", configAvant_);
        qunsetenv("CALVORA_SANS_TROUSSEAU");
    }
    // Events of DUPONT's calendar on the server, waited for while the window runs.
    QStringList attendreEvenements(int nombre)
    {
        QStringList e;
        for (int i = 0; i < 300; ++i) {
            e = radicale_->evenements("dupont");
            if (e.size() == nombre)
                break;
            QTest::qWait(50);
        }
        return e;
    }
    QLabel* ligne() const { return controle<QLabel>("lblPublication"); }

    QByteArray configAvant_;
    std::unique_ptr<ServeurRadicale> radicale_;
};

// The settings typed in the dialog are the practice's, in the data folder (Windows-1252,
// CR LF) without the password, which goes to the user's own file, owner-only; what
// another workstation books then reaches the doctor's calendar.
TEST_F(AgendaEnLigneFenetre, ReglagesDuCabinetEtMotDePasseDeLUtilisateur)
{
    ASSERT_TRUE(radicale_->demarrer());
    installer({"Dupont", "Martin"});
    ASSERT_TRUE(demarrer());
    const auto remplir = [&](FrmAgendaEnLigne* d) {
        QTest::keyClicks(enfant<QLineEdit>(d, "txtServeur"), radicale_->racine());
        QTest::keyClicks(enfant<QLineEdit>(d, "txtCompte"), ServeurRadicale::kCompte);
        QTest::keyClicks(enfant<QLineEdit>(d, "txtMotDePasse"), ServeurRadicale::kMotDePasse);
        auto* parMedecin = enfant<QRadioButton>(d, "optParMedecin");
        QTest::mouseClick(parMedecin, Qt::LeftButton, {}, QPoint(8, parMedecin->height() / 2));
        auto* t = enfant<QTableWidget>(d, "tblAgendas");
        ASSERT_EQ(t->rowCount(), 2);
        EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("DUPONT"));
        t->setCurrentCell(0, 1);
        t->editItem(t->item(0, 1));
        auto* editeur = t->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editeur);
        QTest::keyClicks(editeur, QStringLiteral("dupont"));
        QTest::keyClick(editeur, Qt::Key_Return);
        // The table takes the typed text from the event loop.
        QCoreApplication::processEvents();
        enfant<QPushButton>(d, "cmdEnregistrer")->click();
    };
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<FrmAgendaEnLigne*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        remplir(d);
        // A failure above leaves the dialog open: closed, the test goes on to say so.
        if (d->isVisible()) {
            ADD_FAILURE() << "la boîte est restée ouverte : " << script_.textes().join('\n').toStdString();
            d->reject();
        }
    });
    // A mask that lets everyone read what is made: the password's file is owner-only
    // all the same, from its creation.
    const mode_t masque = ::umask(022);
    controle<QAction>("mnuAgendaEnLigne")->trigger();
    ::umask(masque);
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join('\n').toStdString();

    QFile reglages(chemin(kFichierAgendaEnLigne));
    ASSERT_TRUE(reglages.open(QIODevice::ReadOnly));
    const QByteArray octets = reglages.readAll();
    EXPECT_EQ(octets, ("Serveur\t" + radicale_->racine() +
                       "\r\nCompte\tcabinet\r\nMode\tParMedecin\r\nAgenda\t\r\nMedecin\tDUPONT\tdupont\r\n")
                          .toLatin1());
    const QString secret = CoffreMotDePasse::fichierSecoursParDefaut();
    ASSERT_TRUE(secret.startsWith(chemin("config"))) << secret.toStdString();
    struct stat etat {};
    ASSERT_EQ(::stat(secret.toLocal8Bit().constData(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0600u);
    EXPECT_EQ(CoffreMotDePasse().lire(QStringLiteral("cabinet@127.0.0.1")), ServeurRadicale::kMotDePasse);

    EXPECT_EQ(autrePosteReserve(chemin(kBase), QStringLiteral("12")), QStringLiteral("2 0 0 0"));
    laisserVeiller();
    const QStringList e = attendreEvenements(2);
    ASSERT_EQ(e.size(), 2);
    EXPECT_TRUE(e[0].endsWith(QStringLiteral("|Visite médicale : L0|TRANSPARENT"))) << e[0].toStdString();
    EXPECT_TRUE(ligne()->isHidden());
}

// The dialog: the window of dates (by default the first of January of last year, moving
// on with the years: nothing written; a day chosen is kept), a warning under an http://
// address once an account is typed, and, opened again, what the publication did.
TEST_F(AgendaEnLigneFenetre, FenetreDeDatesMiseEnGardeHttpEtBilan)
{
    installer({"Dupont"});
    ASSERT_TRUE(demarrer());
    QStringList vus;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<FrmAgendaEnLigne*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        auto* depuis = enfant<QDateEdit>(d, "dtpDepuis");
        EXPECT_EQ(depuis->date(), QDate(2013, 1, 1));
        auto* enClair = enfant<QLabel>(d, "lblEnClair");
        const auto garde = [&] { return enClair->isVisibleTo(d) ? QStringLiteral("mise en garde") : QStringLiteral("rien"); };
        vus << garde();
        QTest::keyClicks(enfant<QLineEdit>(d, "txtServeur"), QStringLiteral("http://127.0.0.1:9/cabinet/"));
        vus << garde();
        QTest::keyClicks(enfant<QLineEdit>(d, "txtCompte"), QStringLiteral("cabinet"));
        vus << garde();
        auto* serveur = enfant<QLineEdit>(d, "txtServeur");
        serveur->setFocus();
        serveur->setCursorPosition(4);
        QTest::keyClicks(serveur, QStringLiteral("s"));
        vus << garde() + QLatin1Char(' ') + serveur->text();
        serveur->setCursorPosition(5);
        QTest::keyClick(serveur, Qt::Key_Backspace);
        QTest::keyClicks(enfant<QLineEdit>(d, "txtAgendaCommun"), QStringLiteral("dupont"));
        depuis->setDate(QDate(2012, 6, 1));
        enfant<QPushButton>(d, "cmdEnregistrer")->click();
    });
    controle<QAction>("mnuAgendaEnLigne")->trigger();
    EXPECT_EQ(vus, (QStringList{"rien", "rien", "mise en garde", "rien https://127.0.0.1:9/cabinet/"}));
    QFile reglages(chemin(kFichierAgendaEnLigne));
    ASSERT_TRUE(reglages.open(QIODevice::ReadOnly));
    EXPECT_TRUE(reglages.readAll().endsWith("\r\nDepuis\t2012-06-01\r\n"));

    // Nothing answers on that port: opened again, the dialog says so.
    for (int i = 0; i < 200 && ligne()->isHidden(); ++i)
        QTest::qWait(20);
    QString bilan;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<FrmAgendaEnLigne*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_EQ(enfant<QDateEdit>(d, "dtpDepuis")->date(), QDate(2012, 6, 1));
        bilan = enfant<QLabel>(d, "lblEtat")->text();
        d->reject();
    });
    controle<QAction>("mnuAgendaEnLigne")->trigger();
    EXPECT_TRUE(bilan.startsWith(QStringLiteral("Rendez-vous publiés : ceux du 01/06/2012 et après.\nAucune publication "
                                                "complète depuis le démarrage de Calvora.\nDernier échec, le ")))
        << bilan.toStdString();
    EXPECT_TRUE(bilan.contains(QStringLiteral(" : serveur injoignable"))) << bilan.toStdString();
}

// The account's calendars asked for from the dialog (a real click): offered as their
// names are typed; a refused password, or a server away, said on the same line.
TEST_F(AgendaEnLigneFenetre, AgendasDuServeurProposes)
{
    ASSERT_TRUE(radicale_->demarrer());
    radicale_->creerAgenda("martin");
    installer({"Dupont"});
    ASSERT_TRUE(demarrer());
    QStringList vus;
    QString propose;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<FrmAgendaEnLigne*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        auto* trouves = enfant<QLabel>(d, "lblAgendasTrouves");
        auto* chercher = enfant<QPushButton>(d, "cmdChercherAgendas");
        const auto demander = [&](const QString& motDePasse) {
            enfant<QLineEdit>(d, "txtMotDePasse")->clear();
            QTest::keyClicks(enfant<QLineEdit>(d, "txtMotDePasse"), motDePasse);
            QTest::mouseClick(chercher, Qt::LeftButton);
            for (int i = 0; i < 300 && !chercher->isEnabled(); ++i)
                QTest::qWait(20);
            vus << trouves->text();
        };
        QTest::keyClicks(enfant<QLineEdit>(d, "txtServeur"), radicale_->racine());
        QTest::keyClicks(enfant<QLineEdit>(d, "txtCompte"), ServeurRadicale::kCompte);
        demander(QStringLiteral("pas le bon"));
        demander(ServeurRadicale::kMotDePasse);
        auto* commun = enfant<QLineEdit>(d, "txtAgendaCommun");
        commun->setFocus();
        QTest::keyClicks(commun, QStringLiteral("MA"));
        propose = commun->completer()->currentCompletion();
        radicale_->arreter();
        demander(ServeurRadicale::kMotDePasse);
        d->reject();
    });
    controle<QAction>("mnuAgendaEnLigne")->trigger();
    ASSERT_EQ(vus.size(), 3);
    EXPECT_EQ(vus[0], QStringLiteral("Les agendas du serveur n'ont pas pu être lus : le serveur refuse le compte "
                                     "« cabinet » ou son mot de passe."));
    EXPECT_EQ(vus[1], QStringLiteral("Agendas du serveur : dupont, martin."));
    EXPECT_EQ(propose, QStringLiteral("martin"));
    EXPECT_TRUE(vus[2].startsWith(QStringLiteral("Les agendas du serveur n'ont pas pu être lus : le serveur ne "
                                                 "répond pas (")))
        << vus[2].toStdString();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join('\n').toStdString();
}

// The server away: the bookings are saved at once, one line of the window says how many
// wait (no box), and it goes once the server is back and has them.
TEST_F(AgendaEnLigneFenetre, RetardDitSurUneLigneQuiPartQuandToutEstEnvoye)
{
    installer({"Dupont"});
    ASSERT_TRUE(ecrireLignes(chemin(kFichierAgendaEnLigne),
                             {"Serveur\t" + radicale_->racine(), "Compte\tcabinet", "Mode\tCommun", "Agenda\tdupont"}));
    ASSERT_TRUE(CoffreMotDePasse().ecrire(QStringLiteral("cabinet@127.0.0.1"), ServeurRadicale::kMotDePasse));
    ASSERT_TRUE(demarrer());
    EXPECT_TRUE(ligne()->isHidden());

    EXPECT_EQ(autrePosteReserve(chemin(kBase), QStringLiteral("12")), QStringLiteral("2 0 0 0"));
    laisserVeiller();
    for (int i = 0; i < 200 && ligne()->isHidden(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(ligne()->isHidden());
    EXPECT_EQ(ligne()->text(),
              QStringLiteral("Publication de l'agenda en retard : 2 rendez-vous en attente (serveur injoignable)"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join('\n').toStdString();

    ASSERT_TRUE(radicale_->demarrer());
    EXPECT_EQ(attendreEvenements(2).size(), 2);
    for (int i = 0; i < 200 && !ligne()->isHidden(); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(ligne()->isHidden()) << ligne()->text().toStdString();
    EXPECT_TRUE(script_.messages.empty());
}

// A desktop session with a keyring (GNOME's, started by tests/scripts/trousseau.sh): the
// password goes to the keyring, where another program finds it under the program's
// name, and leaves the file it was kept in while there was none.
TEST(Trousseau, MotDePasseDansLeTrousseauJamaisDansLeFichier)
{
    if (!qEnvironmentVariableIsSet("CALVORA_TROUSSEAU_ESSAI"))
        GTEST_SKIP() << "lancé dans une session de bureau avec un trousseau par tests/scripts/trousseau.sh";
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("config/agenda-en-ligne.secret"));
    const QString cle = QStringLiteral("cabinet@nuage.exemple.fr");
    const QString motDePasse = QStringLiteral("ouvre-toi, sésame ; 2");
    const auto dansLeFichier = [&] {
        QFile f(fichier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    CoffreMotDePasse coffre(fichier);
    CoffreMotDePasse::Lieu lieu{};
    QString erreur;

    // Kept in the file while the session had no keyring.
    qputenv("CALVORA_SANS_TROUSSEAU", "1");
    ASSERT_TRUE(coffre.ecrire(cle, QStringLiteral("l'ancien"), &lieu, &erreur)) << erreur.toStdString();
    EXPECT_EQ(lieu, CoffreMotDePasse::Lieu::Fichier);
    EXPECT_FALSE(dansLeFichier().isEmpty());
    qunsetenv("CALVORA_SANS_TROUSSEAU");

    ASSERT_TRUE(CoffreMotDePasse::trousseauPossible());
    ASSERT_TRUE(coffre.ecrire(cle, motDePasse, &lieu, &erreur)) << erreur.toStdString();
    EXPECT_EQ(lieu, CoffreMotDePasse::Lieu::Trousseau);
    // Neither the old password nor the new one is left in the file.
    EXPECT_FALSE(dansLeFichier().contains(cle.toUtf8().toBase64())) << dansLeFichier().toStdString();

    QProcess outil;
    outil.start(QStringLiteral("secret-tool"), {"lookup", "server", "Calvora agenda en ligne", "user", cle});
    ASSERT_TRUE(outil.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(outil.readAllStandardOutput()), motDePasse)
        << outil.readAllStandardError().toStdString();
    // Read back from the keyring, whatever the file.
    EXPECT_EQ(CoffreMotDePasse(dossier.filePath(QStringLiteral("autre"))).lire(cle), motDePasse);
}

} // namespace

} // namespace calvora::test
