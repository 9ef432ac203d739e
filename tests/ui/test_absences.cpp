/*
 * Tests the doctor's absences window on its own and from the main window's menu, with today fixed
 * at Monday 10/03/2014 by the fixture. Each test builds a FrmDate on the temporary directory for
 * doctor "  DUPONT", whose redraw callback is counted. It then types periods through periode() or
 * clicks the calendar, answering questions through the script. The checks cover the absences text
 * file, one dd/MM/yyyy line per day with CRLF endings, along with the window's list, counter label
 * and messages. The last test also holds the store's lock from another process to show that
 * nothing is written meanwhile.
 */
#include "ui/Fixture.h"

#include "common/Application.h"
#include "doctors/FrmDate.h"
#include "store/RepertoireDonnees.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace calvora::test {

class Absences : public FenetreTest {
protected:
    void SetUp() override
    {
        FenetreTest::SetUp();
        // The name keeps the two leading spaces the doctor list uses, and each redraw the window
        // asks for adds one to dessins_.
        fenetre_ = std::make_unique<FrmDate>(dossier_->path(), QStringLiteral("  DUPONT"), [this] { ++dessins_; });
    }
    void TearDown() override
    {
        // The window is destroyed before the base TearDown, so it is gone before the dialogs are
        // restored and the queues checked.
        fenetre_.reset();
        FenetreTest::TearDown();
    }
    void periode(const char* debut, const char* fin)
    {
        enfant<QLineEdit>(fenetre_.get(), "MEB3")->setText(QString::fromUtf8(debut));
        enfant<QLineEdit>(fenetre_.get(), "MEB4")->setText(QString::fromUtf8(fin));
        enfant<QPushButton>(fenetre_.get(), "CmdOK")->click();
    }
    // The file name keeps the name's two leading spaces.
    QString fichierAbsences() const { return fichier(QStringLiteral("Absences  DUPONT.txt")); }
    std::unique_ptr<FrmDate> fenetre_;
    int dessins_ = 0;
};

// A doctor's long name is read whole in the window's title bar.
TEST_F(Absences, TitreEntier)
{
    fenetre_ = std::make_unique<FrmDate>(dossier_->path(), QStringLiteral("  HÉLÈNE DUPONT-MARCHAND DE LA TOUR"),
                                         [this] { ++dessins_; });
    fenetre_->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(fenetre_->windowTitle().trimmed(), QStringLiteral("Dates d'absences de HÉLÈNE DUPONT-MARCHAND DE LA TOUR"));
    // The width must be at least what largeurPourTitre gives, so the whole title fits.
    EXPECT_GE(fenetre_->width(), largeurPourTitre(*fenetre_));
}

TEST_F(Absences, FichierIllisibleJamaisReecrit)
{
    // A file that exists but whose reading fails (here a link to a file that cannot be
    // read): said at once, and neither a new period nor a deletion rewrites it.
    const QString f = chemin("Absences  DUPONT.txt");
    // The link is made before the window is built, so loading in the constructor meets it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), f));
    fenetre_ = std::make_unique<FrmDate>(dossier_->path(), QStringLiteral("  DUPONT"), [this] { ++dessins_; });
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("ne peut pas être lu"))) << script_.messages[0].texte.toStdString();
    // Cleared so that the next count covers only the period typed.
    script_.oublier();
    periode("05/03/2014", "05/03/2014");
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    // Still a link, so the unreadable file was not replaced by a rewritten one.
    EXPECT_TRUE(QFileInfo(f).isSymLink());
}

TEST_F(Absences, PeriodesEnregistreesJourParJour)
{
    EXPECT_EQ(fenetre_->windowTitle(), QStringLiteral("      Dates d'absences de DUPONT"));
    EXPECT_EQ(enfant<QLabel>(fenetre_.get(), "LblAbsMed")->text(), QStringLiteral("0 jour(s) d'absence"));
    // The calendar opens on the fixed today.
    EXPECT_EQ(enfant<QCalendarWidget>(fenetre_.get(), "MV")->selectedDate(), QDate(2014, 3, 10));
    // Single-digit days and months are accepted; both ends are included, giving four days written
    // as dd/MM/yyyy.
    periode("30/01/2014", "2/2/2014");
    EXPECT_EQ(fichierAbsences(), QStringLiteral("30/01/2014\r\n31/01/2014\r\n01/02/2014\r\n02/02/2014\r\n"));
    // One redraw for one saved period.
    EXPECT_EQ(dessins_, 1);
    EXPECT_EQ(enfant<QLabel>(fenetre_.get(), "LblAbsMed")->text(), QStringLiteral("4 jour(s) d'absence"));
    EXPECT_TRUE(enfant<QLineEdit>(fenetre_.get(), "MEB3")->text().isEmpty());
    // 2016 is a leap year: 28/02 to 01/03 gives three days, including 29/02.
    periode("28/02/2016", "01/03/2016");
    periode("5/3/2014", "5/3/2014");
    // The file keeps the order of entry: the 2014 day comes after the 2016 ones.
    EXPECT_TRUE(fichierAbsences().endsWith(QStringLiteral("28/02/2016\r\n29/02/2016\r\n01/03/2016\r\n05/03/2014\r\n")));
    // The list is sorted by date instead: 30/01, 31/01, 01/02 and 02/02/2014 take rows 0 to 3, so
    // 05/03/2014 is row 4, ahead of the 2016 days.
    EXPECT_EQ(enfant<QListWidget>(fenetre_.get(), "LstDateAbs")->item(4)->text(), QStringLiteral("   05/03/2014"));
    EXPECT_TRUE(script_.messages.empty());
}

TEST_F(Absences, SaisiesRefusees)
{
    // Day 32 does not exist.
    periode("32/01/2014", "02/02/2014");
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Les dates d'absence sont mal renseignées !"));
    EXPECT_EQ(script_.dernier().icone, Icone::Exclamation);
    // The end comes before the start.
    periode("10/02/2014", "02/02/2014");
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("La date de fin est antérieure à la date de début, veuillez corriger !"));
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    // The start box is kept for the user to correct.
    EXPECT_EQ(enfant<QLineEdit>(fenetre_.get(), "MEB3")->text(), QStringLiteral("10/02/2014"));
    EXPECT_EQ(fichierAbsences(), QStringLiteral("<absent>"));
}

// A period of more than a year (a mistyped year) is asked before its days are written;
// a year, even a leap one, is not.
TEST_F(Absences, PeriodeDePlusDUnAnDemandee)
{
    // A whole leap year is 366 days and asks nothing.
    periode("01/01/2016", "31/12/2016");
    EXPECT_TRUE(script_.messages.empty());
    ASSERT_EQ(lireLignes(chemin("Absences  DUPONT.txt"))->size(), 366);

    script_.reponses = {Reponse::Non};
    // From 05/03/2014 to 05/03/2104 is 90 × 365 days plus 22 leap days, 32872 days, and 32873
    // counted inclusively.
    periode("05/03/2014", "05/03/2104");
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Question);
    EXPECT_EQ(script_.messages[0].defaut, Reponse::Non);
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("compte 32873 jours"))) << script_.messages[0].texte.toStdString();
    EXPECT_EQ(lireLignes(chemin("Absences  DUPONT.txt"))->size(), 366);
    // After a No the typed dates stay in their boxes.
    EXPECT_EQ(enfant<QLineEdit>(fenetre_.get(), "MEB4")->text(), QStringLiteral("05/03/2104"));

    script_.reponses = {Reponse::Oui};
    // 01/01/2020 to 01/01/2021 is 366 days plus one, 367 in all, more than a year, so it is asked;
    // the Yes writes them.
    periode("01/01/2020", "01/01/2021");
    EXPECT_EQ(lireLignes(chemin("Absences  DUPONT.txt"))->size(), 366 + 367);
}

// The window comes up with the focus on the hidden focus holder, not on a box.
TEST_F(Absences, FocusALOuverture)
{
    fenetre_->show();
    fenetre_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre_.get()));
    EXPECT_EQ(QApplication::focusWidget(), enfant<QPushButton>(fenetre_.get(), "cmdFoc"));
    // And again when it comes back to the front after another window.
    QWidget autre;
    autre.show();
    autre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&autre));
    enfant<QLineEdit>(fenetre_.get(), "MEB3")->setFocus();
    fenetre_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre_.get()));
    EXPECT_EQ(QApplication::focusWidget(), enfant<QPushButton>(fenetre_.get(), "cmdFoc"));
}

TEST_F(Absences, DateDejaEnregistreeGardeLesJoursPrecedents)
{
    periode("12/03/2014", "12/03/2014");
    // 10 and 11 are written, then 12 is found already saved: the message appears and 13 and 14 are
    // not written.
    periode("10/03/2014", "14/03/2014");
    ASSERT_EQ(script_.textes(), QStringList{"Date déjà enregistrée !"});
    EXPECT_EQ(fichierAbsences(), QStringLiteral("12/03/2014\r\n10/03/2014\r\n11/03/2014\r\n"));
    EXPECT_TRUE(enfant<QLineEdit>(fenetre_.get(), "MEB3")->text().isEmpty());
    EXPECT_TRUE(enfant<QLineEdit>(fenetre_.get(), "MEB4")->text().isEmpty());
    EXPECT_EQ(enfant<QListWidget>(fenetre_.get(), "LstDateAbs")->currentItem()->text(), QStringLiteral("   12/03/2014"));
    EXPECT_TRUE(enfant<QWidget>(fenetre_.get(), "Frame0")->isVisibleTo(fenetre_.get()));
    // This window's list is not reloaded; a second window reading the file sees all three days.
    EXPECT_EQ(enfant<QListWidget>(fenetre_.get(), "LstDateAbs")->count(), 1); // not reloaded
    FrmDate autre(dossier_->path(), QStringLiteral("  DUPONT"), {});
    EXPECT_EQ(enfant<QListWidget>(&autre, "LstDateAbs")->count(), 3);
}

TEST_F(Absences, SuppressionDUneDateEtDeTout)
{
    // The file holds the same date twice, out of order.
    ASSERT_TRUE(ecrireLignes(chemin("Absences  DUPONT.txt"), {"05/01/2015", "20/12/2014", "05/01/2015"}));
    fenetre_->Charger_Dates_Absences();
    // The list is sorted by date, keeps the duplicate and prefixes three spaces.
    EXPECT_EQ(lignes(enfant<QListWidget>(fenetre_.get(), "LstDateAbs")), (QStringList{"   20/12/2014", "   05/01/2015", "   05/01/2015"}));
    // A double click on a line, as a mouse gives it.
    fenetre_->show();
    // Shown so that visualItemRect gives a real place to click.
    enfant<QListWidget>(fenetre_.get(), "LstDateAbs")->show();
    script_.reponses = {Reponse::Non};
    // Row 1 is the first of the two 05/01/2015 lines.
    doubleCliquer(enfant<QListWidget>(fenetre_.get(), "LstDateAbs"), enfant<QListWidget>(fenetre_.get(), "LstDateAbs")->item(1)->text());
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Supprimer 05/01/2015 ?"));
    EXPECT_EQ(script_.dernier().defaut, Reponse::Non);
    EXPECT_EQ(enfant<QListWidget>(fenetre_.get(), "LstDateAbs")->count(), 3);
    script_.reponses = {Reponse::Oui};
    doubleCliquer(enfant<QListWidget>(fenetre_.get(), "LstDateAbs"), enfant<QListWidget>(fenetre_.get(), "LstDateAbs")->item(1)->text());
    // Every line with the deleted date leaves the file, both copies here.
    EXPECT_EQ(fichierAbsences(), QStringLiteral("20/12/2014\r\n"));
    // The temporary file used for the rewrite must not remain.
    EXPECT_FALSE(QFile::exists(chemin("TmpAbsences  DUPONT.txt")));
    EXPECT_EQ(enfant<QListWidget>(fenetre_.get(), "LstDateAbs")->count(), 2);
    EXPECT_EQ(enfant<QLabel>(fenetre_.get(), "LblAbsMed")->text(), QStringLiteral("2 jour(s) d'absence"));

    script_.reponses = {Reponse::Non};
    enfant<QPushButton>(fenetre_.get(), "CmdEfface")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Tout effacer ?"));
    EXPECT_TRUE(QFile::exists(chemin("Absences  DUPONT.txt")));
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(fenetre_.get(), "CmdEfface")->click();
    // A Yes removes the file itself, not just its lines.
    EXPECT_FALSE(QFile::exists(chemin("Absences  DUPONT.txt")));
    EXPECT_EQ(enfant<QLabel>(fenetre_.get(), "LblAbsMed")->text(), QStringLiteral("0 jour(s) d'absence"));
}

TEST_F(Absences, ClicsSurLeCalendrier)
{
    fenetre_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre_.get()));
    // A click with the mouse on a day of the month shown (March 2014).
    const auto cliquer = [&](int jour) {
        // The calendar's grid is its internal QTableView, reached as a child.
        auto* vue = enfant<QCalendarWidget>(fenetre_.get(), "MV")->findChild<QTableView*>();
        ASSERT_TRUE(vue);
        const QAbstractItemModel* m = vue->model();
        // The first column holds the week numbers when they are shown.
        const int premiere = enfant<QCalendarWidget>(fenetre_.get(), "MV")->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
        // Row 0 is skipped, and the search starts at the first day column.
        for (int l = 1; l < m->rowCount(); ++l)
            for (int c = premiere; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(l, c);
                // Days of the neighbouring months are shown too: the first 7 lines hold
                // this month's small days, the last ones its large days.
                if (m->data(i).toInt() == jour && ((jour < 15) == (l < 3))) {
                    const QPoint p = vue->visualRect(i).center();
                    QTest::mousePress(vue->viewport(), Qt::LeftButton, {}, p);
                    QTest::mouseRelease(vue->viewport(), Qt::LeftButton, {}, p);
                    return;
                }
            }
        // FAIL returns from the lambda only; the checks after the call still run.
        FAIL() << "jour " << jour << " introuvable";
    };
    // With both boxes empty, the first click fills MEB3 and the next one MEB4.
    cliquer(3);
    EXPECT_EQ(enfant<QLineEdit>(fenetre_.get(), "MEB3")->text(), QStringLiteral("03/03/2014"));
    cliquer(7);
    EXPECT_EQ(enfant<QLineEdit>(fenetre_.get(), "MEB4")->text(), QStringLiteral("07/03/2014"));
    // With both boxes filled, a click only shows how to free one.
    cliquer(9);
    EXPECT_EQ(script_.textes(), QStringList{"Effacer la date à changer (click droit sur la zone de texte)."});
    // A right click on the start box empties it.
    QTest::mouseClick(enfant<QLineEdit>(fenetre_.get(), "MEB3"), Qt::RightButton);
    EXPECT_TRUE(enfant<QLineEdit>(fenetre_.get(), "MEB3")->text().isEmpty());
    // The next click fills the emptied start box, and the end stays as it was.
    cliquer(4);
    EXPECT_EQ(enfant<QLineEdit>(fenetre_.get(), "MEB3")->text(), QStringLiteral("04/03/2014"));
    EXPECT_EQ(enfant<QLineEdit>(fenetre_.get(), "MEB4")->text(), QStringLiteral("07/03/2014"));
    // Quitting with two dates asks whether to save them.
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(fenetre_.get(), "CmdAnnule")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Enregistrer les absences ?"));
    EXPECT_EQ(fichierAbsences(), QStringLiteral("04/03/2014\r\n05/03/2014\r\n06/03/2014\r\n07/03/2014\r\n"));
    // Two redraws here, against one after a single save in PeriodesEnregistreesJourParJour.
    EXPECT_EQ(dessins_, 2);
}

TEST_F(Absences, DepuisLeMenuDeLAgenda)
{
    // Medecin.ini names "Dupont", which the list shows as DUPONT.
    installer({"Dupont"});
    ASSERT_TRUE(demarrer());
    // With no doctor chosen, the entry only shows a message and opens no window.
    controle<QAction>("mnuSansRV")->trigger();
    EXPECT_EQ(script_.textes(), QStringList{"Sélectionnez un médecin."});
    choisirMedecin("DUPONT");
    QString titre;
    // Posted before the trigger, so it runs inside the modal window's own event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<FrmDate*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        titre = d->windowTitle();
        // Written behind the window's back: only the redraw on quitting shows it.
        ASSERT_TRUE(ecrireLignes(chemin("Absences  DUPONT.txt"), {"11/03/2014"}));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    controle<QAction>("mnuSansRV")->trigger();
    EXPECT_EQ(titre, QStringLiteral("      Dates d'absences de DUPONT"));
    // Row 10 holds the 11th, which is a Tuesday since the fixed today, 10/03/2014, is a Monday.
    EXPECT_EQ(controle<QTableWidget>("FG")->item(10, 0)->text(), QStringLiteral("Abs - mardi"));
}

} // namespace calvora::test

namespace calvora::test {

// The absences opened from the main window change their file under the store's lock:
// while another workstation holds it past the wait, nothing is written and that is said.
TEST_F(Absences, RienNEstEcritTantQuUnAutrePosteTientLaBase)
{
    installer({"Dupont"});
    auto s = base(kBase);
    // This window gets the program directory's store, so its writes go through the store's lock.
    fenetre_ = std::make_unique<FrmDate>(dossier_->path(), QStringLiteral("  DUPONT"), [this] { ++dessins_; },
                                         nullptr, s.get());
    periode("05/03/2014", "05/03/2014");
    ASSERT_EQ(fichierAbsences(), QStringLiteral("05/03/2014\r\n"));
    // The wait is shortened so the locked write gives up quickly.
    Store::reglerAttenteMaximale(300);
    // Returns only once the helper says it holds the lock.
    auto poste = autrePosteVerrouille();
    periode("07/03/2014", "07/03/2014");
    // Exactly one message: the refusal.
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("occupée par un autre poste")))
        << script_.dernier().texte.toStdString();
    EXPECT_EQ(fichierAbsences(), QStringLiteral("05/03/2014\r\n"));
    // Killing the helper releases the lock.
    poste->kill();
    poste->waitForFinished();
    // The wait is a Store-wide setting, so it is set back to 10000 before the test goes on.
    Store::reglerAttenteMaximale(10000);
    // The same day as the refused write now goes through.
    periode("07/03/2014", "07/03/2014");
    EXPECT_EQ(fichierAbsences(), QStringLiteral("05/03/2014\r\n07/03/2014\r\n"));
}

} // namespace calvora::test
