#include "ui/Fixture.h"

#include "agenda/Calendrier.h"
#include "agenda/FrmHeure.h"
#include "agenda/ListesRV.h"
#include "products/Produits.h"
#include "store/RepertoireDonnees.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QProcess>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <sqlite3.h>

namespace calvora::test {

class Agenda : public FenetreTest {
protected:
    // DUPONT and MARTIN; ALPHA, BETA, GAMMA allowed `passage` visits a year; DUPONT
    // receives up to 9 representatives every day.
    void preparer(const QString& passage = QStringLiteral("10"), const QString& vs = QStringLiteral("100,0,0,0"))
    {
        installer({"Dupont", "Martin"}, vs);
        s_ = base(kBase);
        for (const char* l : {"ALPHA", "BETA", "GAMMA"}) {
            s_->ajouterLabo(l);
            s_->ajouterPassages({{l, "DUPONT"}, {l, "MARTIN"}});
            if (!passage.isNull()) {
                s_->fixerPassage(s_->passage(l, "DUPONT")->value().num, passage);
                s_->fixerPassage(s_->passage(l, "MARTIN")->value().num, passage);
            }
        }
        ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 9  9  9  9  9  9  9 "}));
    }
    void visite(const char* labo, const char* j, const char* m, const char* a, const char* h = "",
                const char* med = "DUPONT")
    {
        s_->ajouterVisite({0, med, labo, j, m, a, h});
    }
    void ouvrir(const char* labo = "ALPHA", int mois = 2)
    {
        ASSERT_TRUE(demarrer());
        choisirMedecin("DUPONT");
        if (labo)
            choisirLabo(QString::fromUtf8(labo));
        emit controle<EtiquetteCliquable>(QStringLiteral("EtMois_%1").arg(mois))->clique(Qt::LeftButton);
        script_.oublier();
    }
    void jour(int j) { emit controle<QTableWidget>("FG")->cellClicked(j - 1, 1); }
    // The year box as a person uses it: the entry chosen, then its click.
    void choisirAnnee(int index)
    {
        controle<QComboBox>("CboAn")->setCurrentIndex(index);
        emit controle<QComboBox>("CboAn")->activated(index);
    }
    QString compte(int j) const { return controle<QTableWidget>("FG")->item(j - 1, 4)->text(); }
    void reserver(int j)
    {
        jour(j);
        controle<QPushButton>("CmdEnr")->click();
    }
    std::unique_ptr<Store> s_;
};

TEST_F(Agenda, MoisDessineAvecLesVisitesDuMedecin)
{
    preparer();
    visite("ALPHA", "05", "03", "2014");
    visite("BETA", "05", "03", "2014");
    visite("ALPHA", "05", "03", "2014", "", "MARTIN");
    visite("ALPHA", "05", "03", "2015");
    ouvrir();
    EXPECT_EQ(controle<QLabel>("LblMois")->text(), QStringLiteral("Mars"));
    EXPECT_EQ(controle<EtiquetteCliquable>("EtMois_2")->palette().color(QPalette::Window), kOr);
    EXPECT_EQ(controle<EtiquetteCliquable>("EtMois_3")->palette().color(QPalette::Window), kSelecteurMois);
    EXPECT_EQ(controle<QTableWidget>("FG")->item(4, 0)->text(), QStringLiteral("mercredi"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(4, 2)->text(), QStringLiteral("mars"));
    EXPECT_EQ(compte(5), QStringLiteral("2    labo(s)"));
    EXPECT_EQ(compte(6), QStringLiteral("0    labo(s)"));
    // Today, Monday 10 March.
    EXPECT_EQ(controle<QTableWidget>("FG")->item(9, 0)->text(), QStringLiteral("  lundi"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(9, 0)->background().color(), kFondAujourdhui);
    EXPECT_EQ(controle<QTableWidget>("FG")->item(9, 1)->foreground().color(), kTexteAujourdhui);
    EXPECT_TRUE(controle<QTableWidget>("FG")->item(30, 1)->text().isEmpty() == false); // 31 March
    emit controle<EtiquetteCliquable>("EtMois_1")->clique(Qt::LeftButton);
    EXPECT_TRUE(controle<QTableWidget>("FG")->item(28, 1)->text().isEmpty());
    EXPECT_TRUE(controle<QTableWidget>("FG")->item(27, 1)->text() == QStringLiteral("28"));
}

TEST_F(Agenda, AbsencesEtMaximumDansLaGrille)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Absences  DUPONT.txt"), {"11/03/2014", "12/03/2014"}));
    ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 9  1  9  9  9  9  9 "}));
    visite("ALPHA", "04", "03", "2014");
    ouvrir();
    EXPECT_EQ(controle<QTableWidget>("FG")->item(3, 1)->background().color(), kOr);
    EXPECT_EQ(controle<QTableWidget>("FG")->item(10, 0)->text(), QStringLiteral("Abs - mardi"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(10, 0)->background().color(), kNoir);
    EXPECT_EQ(controle<QTableWidget>("FG")->item(11, 0)->text(), QStringLiteral("Abs - mercredi"));
    // MARTIN has neither file: every day full, no absence.
    choisirMedecin("MARTIN");
    EXPECT_EQ(controle<QTableWidget>("FG")->item(10, 0)->text(), QStringLiteral("mardi"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(10, 1)->background().color(), kOr);
}

// The grid draws each look of a cell once and copies it afterwards: what it shows must
// be, pixel for pixel, what the standard delegate draws, through a change of month and of
// doctor (cells that changed text, colour or weight).
TEST_F(Agenda, GrilleDessineeCommeParLeDelegueStandard)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Absences  DUPONT.txt"), {"11/03/2014", "12/03/2014"}));
    ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 9  1  9  9  9  9  9 "}));
    visite("ALPHA", "04", "03", "2014");
    visite("ALPHA", "05", "03", "2014");
    visite("BETA", "05", "03", "2014");
    ouvrir();
    auto* fg = controle<QTableWidget>("FG");
    const auto comparer = [&](const char* etape) {
        const QImage memorisee = fg->viewport()->grab().toImage();
        QAbstractItemDelegate* delegue = fg->itemDelegate();
        QStyledItemDelegate standard;
        fg->setItemDelegate(&standard);
        const QImage attendue = fg->viewport()->grab().toImage();
        fg->setItemDelegate(delegue);
        EXPECT_FALSE(attendue.isNull()) << etape;
        EXPECT_TRUE(memorisee == attendue) << etape;
    };
    comparer("mars, DUPONT");
    emit controle<EtiquetteCliquable>("EtMois_1")->clique(Qt::LeftButton);
    comparer("février, DUPONT");
    choisirMedecin("MARTIN");
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    comparer("mars, MARTIN");
    choisirMedecin("DUPONT");
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    comparer("mars, DUPONT, de nouveau");
}

TEST_F(Agenda, MoisSansMedecin)
{
    preparer();
    ASSERT_TRUE(demarrer());
    emit controle<EtiquetteCliquable>("EtMois_4")->clique(Qt::LeftButton);
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Sélectionnez un médecin ! "));
    EXPECT_FALSE(moisAffiche());
    EXPECT_TRUE(controle<QLabel>("LblMois")->text().isEmpty());
}

TEST_F(Agenda, ModeRendezVousEtSesVerifications)
{
    preparer();
    ASSERT_TRUE(demarrer());
    controle<QPushButton>("CmdRV")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Quel est le laboratoire concerné ?"));
    EXPECT_EQ(script_.dernier().icone, Icone::Question);
    choisirLabo("ALPHA");
    controle<QPushButton>("CmdRV")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Quel est le médecin concerné ?"));
    choisirMedecin("DUPONT");
    choisirAnnee(1);
    controle<QPushButton>("CmdRV")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Quel est le mois concerné ?"));
    EXPECT_TRUE(controle<QFrame>("PctRV")->isHidden());
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    controle<QPushButton>("CmdRV")->click();
    EXPECT_FALSE(controle<QFrame>("PctRV")->isHidden());
    EXPECT_TRUE(controle<QPushButton>("CmdConnaitre")->isHidden());
    EXPECT_EQ(controle<QPushButton>("CmdRV")->text(), QStringLiteral("Voir Rendez-vous"));
    controle<QPushButton>("CmdRV")->click();
    EXPECT_TRUE(controle<QFrame>("PctRV")->isHidden());
    EXPECT_FALSE(controle<QPushButton>("CmdConnaitre")->isHidden());
    EXPECT_EQ(controle<QPushButton>("CmdRV")->text(), QStringLiteral("Fixer Rendez-vous"));
    controle<QPushButton>("CmdConnaitre")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Clickez sur la date choisie, dans le calendrier."));

    // "Annuler", clicked with the mouse, forgets the day chosen.
    f_->show();
    controle<QPushButton>("CmdRV")->click();
    jour(5);
    EXPECT_EQ(controle<QLabel>("LblDateRV")->text(), QStringLiteral("05/03/2015"));
    QTest::mouseClick(controle<QPushButton>("CmdAnn"), Qt::LeftButton);
    EXPECT_TRUE(controle<QLabel>("LblDateRV")->text().isEmpty());
    controle<QPushButton>("CmdEnr")->click();
    EXPECT_EQ(*s_->compter("Visite"), 0);
}

TEST_F(Agenda, ReservationDeBoutEnBout)
{
    preparer();
    visite("BETA", "05", "03", "2014", "09H30");
    ouvrir();
    controle<QPushButton>("CmdRV")->click();
    jour(5);
    EXPECT_EQ(controle<QLabel>("LblDateRV")->text(), QStringLiteral("05/03/2014"));
    EXPECT_TRUE(script_.messages.empty());
    controle<QPushButton>("CmdEnr")->click();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    const auto v = *s_->visitesJour("DUPONT", "05", "03", "2014");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].labo, QStringLiteral("ALPHA"));
    EXPECT_TRUE(v[1].heure.isEmpty());
    EXPECT_EQ(compte(5), QStringLiteral("2    labo(s)"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRV")), QStringList{"05/03/2014  (libre)"});
    EXPECT_TRUE(controle<QLabel>("LblDateRV")->text().isEmpty());
    EXPECT_FALSE(controle<QFrame>("PctRV")->isHidden());
    // Outside booking mode the day tells who comes.
    controle<QPushButton>("CmdRV")->click();
    jour(5);
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("05/03/2014                      \n2 laboratoire(s)\n\nBETA  (09H30)\nALPHA\n"));
    jour(6);
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Pas de visiteur médical attendu le 06/03/2014.   "));
}

TEST_F(Agenda, EnregistrerSansDate)
{
    preparer();
    ouvrir();
    controle<QPushButton>("CmdRV")->click();
    controle<QPushButton>("CmdEnr")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Aucune date n'est fixée !"));
    EXPECT_EQ(*s_->compter("Visite"), 0);
}

TEST_F(Agenda, LaboratoireRefuse)
{
    preparer(QString()); // no allowance set: shown as 0
    ouvrir();
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("0"));
    controle<QPushButton>("CmdRV")->click();
    jour(5);
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].titre, QStringLiteral("Laboratoire refusé"));
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("ALPHA est interdit de passage avec  DUPONT,\n"
                                                        "le nombre de passage annuel étant fixé à 0."));
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 1);
    EXPECT_TRUE(controle<QLabel>("LblDateRV")->text().isEmpty());
}

TEST_F(Agenda, JourFerieRefuse)
{
    preparer();
    ouvrir("ALPHA", 6);
    controle<QPushButton>("CmdRV")->click();
    jour(14);
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Le 14/07/2014 est un jour férié !\nFête nationale"));
    EXPECT_TRUE(controle<QLabel>("LblDateRV")->text().isEmpty());
    emit controle<EtiquetteCliquable>("EtMois_5")->clique(Qt::LeftButton); // Whit Monday 2014: 9 June
    script_.oublier();
    jour(9);
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Le 09/06/2014 est un jour férié !\nLundi de Pentecôte"));
}

TEST_F(Agenda, MaximumAtteintAvertitSeulement)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 1  1  1  1  1  1  1 "}));
    visite("BETA", "05", "03", "2014");
    ASSERT_TRUE(ecrireLignes(chemin("Absences  DUPONT.txt"), {"05/03/2014"}));
    visite("BETA", "06", "03", "2014");
    ouvrir();
    controle<QPushButton>("CmdRV")->click();
    jour(6);
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Le nombre maximum de visiteurs est atteint pour cette journée !"));
    EXPECT_EQ(controle<QLabel>("LblDateRV")->text(), QStringLiteral("06/03/2014"));
    // A black (absence) day gives no warning, even when full.
    jour(5);
    EXPECT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(controle<QLabel>("LblDateRV")->text(), QStringLiteral("05/03/2014"));
}

TEST_F(Agenda, LigneApresLaFinDuMoisIgnoree)
{
    preparer();
    ouvrir("ALPHA", 3); // April: 30 days
    controle<QPushButton>("CmdRV")->click();
    jour(4);
    jour(31);
    EXPECT_EQ(controle<QLabel>("LblDateRV")->text(), QStringLiteral("04/04/2014"));
    controle<QPushButton>("CmdRV")->click();
    jour(31);
    EXPECT_TRUE(script_.messages.empty());
}

TEST_F(Agenda, DoublonRefuse)
{
    preparer();
    visite("ALPHA", "05", "03", "2014", "09H00");
    ouvrir();
    controle<QPushButton>("CmdRV")->click();
    reserver(5);
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("ALPHA a déjà un RV avec DUPONT le  05/03/2014"));
    EXPECT_EQ(*s_->compter("Visite"), 1);
}

TEST_F(Agenda, PassagesAtteintsPuisDepasses)
{
    preparer(QStringLiteral("3"));
    visite("ALPHA", "03", "02", "2014");
    visite("ALPHA", "03", "01", "2014");
    visite("ALPHA", "03", "01", "2013");
    visite("ALPHA", "04", "01", "2014", "", "MARTIN");
    ouvrir();
    controle<QPushButton>("CmdRV")->click();
    reserver(5); // third of the year: no message
    EXPECT_TRUE(script_.messages.empty());
    script_.reponses = {Reponse::Non};
    reserver(6);
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Les 3 visites accordées à ALPHA pour l'année 2014 ont été atteintes."));
    EXPECT_EQ(script_.messages[1].texte, QStringLiteral("Voulez-vous quand même enregistrer ce RV ?"));
    EXPECT_EQ(*s_->compterVisitesLaboMedecinAn("ALPHA", "DUPONT", "2014"), 3);
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    reserver(6);
    EXPECT_EQ(*s_->compterVisitesLaboMedecinAn("ALPHA", "DUPONT", "2014"), 4);
    script_.oublier();
    script_.reponses = {Reponse::Non};
    reserver(7);
    EXPECT_EQ(script_.messages[0].texte,
              QStringLiteral("Les 3 visites accordées à ALPHA pour l'année 2014 sont déjà dépassées (déjà 4 )."));
}

TEST_F(Agenda, HeureDuRendezVous)
{
    preparer(QStringLiteral("10"), QStringLiteral("100,1,0,0"));
    visite("BETA", "05", "03", "2014", "10H00");
    visite("GAMMA", "05", "03", "2014");
    ouvrir();
    EXPECT_TRUE(controle<QAction>("mnuHeure")->isChecked());
    controle<QPushButton>("CmdRV")->click();
    const struct { const char* frappe; const char* heure; } cas[] = {{"14", "14H00"}, {"143", "14H30"}, {"", ""},
                                                                     {"0915", "09H15"}};
    int j = 5;
    QString bilan;
    for (const auto& c : cas) {
        QTimer::singleShot(0, [&] {
            auto* h = qobject_cast<FrmHeure*>(QApplication::activeModalWidget());
            ASSERT_TRUE(h);
            if (j == 5)
                bilan = enfant<QLabel>(h, "LblHeure")->text();
            QTest::keyClicks(enfant<QLineEdit>(h, "MEB"), QString::fromUtf8(c.frappe));
            enfant<QPushButton>(h, "CmdOK")->click();
        });
        reserver(j);
        const auto v = *s_->visitesJour("DUPONT", QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0')), "03", "2014");
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v.back().heure, QString::fromUtf8(c.heure)) << c.frappe;
        ++j;
    }
    EXPECT_EQ(bilan, QStringLiteral("05/03/2014\n2 laboratoire(s)\n\nBETA  (10H00)\nGAMMA  (libre)\n"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRV")).first(), QStringLiteral("08/03/2014  (09H15)"));

    // A time that is no time: refused, the window still open; the time typed instead is
    // the one saved.
    QTimer::singleShot(0, [&] {
        auto* h = qobject_cast<FrmHeure*>(QApplication::activeModalWidget());
        ASSERT_TRUE(h);
        auto* boite = enfant<QLineEdit>(h, "MEB");
        QTest::keyClicks(boite, "2500");
        QTest::mouseClick(enfant<QPushButton>(h, "CmdOK"), Qt::LeftButton);
        EXPECT_EQ(QApplication::activeModalWidget(), h);
        EXPECT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("25H00 n'est pas une heure valide.")));
        QTest::keyClicks(boite, "2330");
        QTest::mouseClick(enfant<QPushButton>(h, "CmdOK"), Qt::LeftButton);
    });
    reserver(11);
    EXPECT_EQ(s_->visitesJour("DUPONT", "11", "03", "2014")->at(0).heure, QStringLiteral("23H30"));

    // One character: told, and saved without time.
    QTimer::singleShot(0, [&] {
        auto* h = qobject_cast<FrmHeure*>(QApplication::activeModalWidget());
        ASSERT_TRUE(h);
        QTest::keyClicks(enfant<QLineEdit>(h, "MEB"), "1");
        h->close();
    });
    reserver(12);
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Heure incomplètement précisée !"));
    EXPECT_TRUE(s_->visitesJour("DUPONT", "12", "03", "2014")->at(0).heure.isEmpty());

    // The menu entry switches the preference and rewrites Vs.ini.
    controle<QAction>("mnuHeure")->trigger();
    EXPECT_FALSE(controle<QAction>("mnuHeure")->isChecked());
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("100,0,0,0\r\n"));
    controle<QAction>("mnuHeure")->trigger();
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("100,1,0,0\r\n"));
}

// The time box reads keys typed, pastes and edits as a time: what it shows, and what
// the window leaves for the visit ("!" for an incomplete time, told and not kept; "?"
// for a time that is no time of the day, refused, the window left open on it). In
// the keys, "<" is Backspace, ">" Delete, "^" Home, "|" Right, "*" Ctrl+A, and
// "{text}" a paste of text with Ctrl+V.
TEST_F(Agenda, SaisieDeLHeure)
{
    preparer();
    ASSERT_TRUE(demarrer());
    const struct { const char* touches; const char* montre; const char* heure; } cas[] = {
        // Typed.
        {"", "", ""}, {"930", "09H30", "09H30"}, {"0930", "09H30", "09H30"}, {"14", "14H", "14H00"},
        {"143", "14H3", "14H30"}, {"9H30", "09H30", "09H30"}, {"9h30", "09H30", "09H30"}, {"9:30", "09H30", "09H30"},
        {"09H30", "09H30", "09H30"}, {"1:05", "01H05", "01H05"}, {"1", "1", "!"}, {"ab1x4", "14H", "14H00"},
        {"123456", "12H34", "12H34"}, {"10H30H", "10H30", "10H30"}, {"0000", "00H00", "00H00"},
        {"2359", "23H59", "23H59"},
        // No time of the day: shown as typed, never read as another.
        {"25", "25H", "?"}, {"2500", "25H00", "?"}, {"25:00", "25H00", "?"}, {"24", "24H", "?"},
        {"2360", "23H60", "?"}, {"9H7", "09H7", "?"}, {"9:75", "09H75", "?"}, {"{25:00}", "25H00", "?"},
        // Backspace at the end takes back a digit, across the "H".
        {"14<", "1", "!"}, {"14<5", "15H", "15H00"}, {"0930<<<", "0", "!"}, {"1030<<", "10H", "10H00"}, {"<", "", ""},
        // Pasted.
        {"{9H30}", "09H30", "09H30"}, {"{9:30}", "09H30", "09H30"}, {"{ 14h05 }", "14H05", "14H05"},
        {"{930}", "09H30", "09H30"}, {"{10 h}", "10H", "10H00"},
        // Edited.
        {"1030^>", "00H30", "00H30"}, {"1030^>9", "09H30", "09H30"}, {"1030^2", "20H30", "20H30"},
        {"1030^||4", "10H40", "10H40"}, {"1030^H", "10H30", "10H30"}, {"1030*08", "08H", "08H00"},
        {"1030*{9:15}", "09H15", "09H15"}, {"1030*<", "", ""}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.touches);
        FrmHeure h(*f_->base(), "DUPONT", "05", "03", "2014");
        auto* boite = enfant<QLineEdit>(&h, "MEB");
        for (const char* k = c.touches; *k; ++k) {
            switch (*k) {
            case '<': QTest::keyClick(boite, Qt::Key_Backspace); break;
            case '>': QTest::keyClick(boite, Qt::Key_Delete); break;
            case '^': QTest::keyClick(boite, Qt::Key_Home); break;
            case '|': QTest::keyClick(boite, Qt::Key_Right); break;
            case '*': QTest::keyClick(boite, Qt::Key_A, Qt::ControlModifier); break;
            case '{': {
                const char* fin = std::strchr(k, '}');
                QGuiApplication::clipboard()->setText(QString::fromUtf8(k + 1, fin - k - 1));
                QTest::keyClick(boite, Qt::Key_V, Qt::ControlModifier);
                k = fin;
                break;
            }
            default: QTest::keyClicks(boite, QString(QLatin1Char(*k)));
            }
        }
        EXPECT_EQ(boite->text(), QString::fromUtf8(c.montre));
        script_.oublier();
        h.show();
        QTest::mouseClick(enfant<QPushButton>(&h, "CmdOK"), Qt::LeftButton);
        const bool incomplete = QByteArray(c.heure) == "!";
        const bool refusee = QByteArray(c.heure) == "?";
        EXPECT_EQ(h.HeureRV, incomplete || refusee ? QString() : QString::fromUtf8(c.heure));
        EXPECT_EQ(h.isVisible(), refusee);
        if (refusee)
            EXPECT_EQ(script_.textes(), QStringList{boite->text().leftJustified(5, QLatin1Char('0')) +
                                                    " n'est pas une heure valide.\n\nIndiquez une heure entre 00H00 et "
                                                    "23H59, ou videz la case pour ne pas indiquer d'heure."});
        else
            EXPECT_EQ(script_.textes(), incomplete ? QStringList{"Heure incomplètement précisée !"} : QStringList{});
    }
}

TEST_F(Agenda, LeJourChoisiEstCeluiQuiEstEnregistre)
{
    // A day chosen, another month shown, then "Enregistrer": nothing may be saved on
    // the day of the shown month (31/11, a holiday, a duplicate, 31/02).
    const struct { int moisChoisi; int jour; int moisMontre; } cas[] = {
        {11, 31, 10}, {5, 1, 4}, {3, 5, 2}, {0, 31, 1}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.jour << "/" << c.moisChoisi + 1 << " puis mois " << c.moisMontre + 1);
        if (!s_) {
            preparer();
            visite("ALPHA", "05", "03", "2014");
        }
        arreter();
        ouvrir("ALPHA", c.moisChoisi);
        controle<QPushButton>("CmdRV")->click();
        jour(c.jour);
        ASSERT_FALSE(controle<QLabel>("LblDateRV")->text().isEmpty());
        emit controle<EtiquetteCliquable>(QStringLiteral("EtMois_%1").arg(c.moisMontre))->clique(Qt::LeftButton);
        EXPECT_TRUE(controle<QLabel>("LblDateRV")->text().isEmpty());
        script_.oublier();
        controle<QPushButton>("CmdEnr")->click();
        EXPECT_EQ(script_.textes(), QStringList{"Aucune date n'est fixée !"});
        EXPECT_EQ(*s_->compter("Visite"), 1);
    }
    // A click on the month already shown keeps the day, and the save books it there.
    jour(5);
    script_.oublier();
    emit controle<EtiquetteCliquable>("EtMois_1")->clique(Qt::LeftButton);
    EXPECT_EQ(controle<QLabel>("LblDateRV")->text(), QStringLiteral("05/02/2014"));
    controle<QPushButton>("CmdEnr")->click();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(s_->visitesJour("DUPONT", "05", "02", "2014")->size(), 1u);
}

TEST_F(Agenda, UneSelectionNeSeVideJamais)
{
    preparer();
    ouvrir();
    controle<QPushButton>("CmdRV")->click();
    jour(5);
    // Ctrl+click on the selected line, as a person would try to unselect it.
    for (QListWidget* l : {static_cast<QListWidget*>(controle<ListeChoix>("LstLabo")), static_cast<QListWidget*>(controle<ListeChoix>("LstMed"))}) {
        const QPoint centre = l->visualItemRect(l->selectedItems().value(0)).center();
        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
        EXPECT_EQ(l->selectedItems().size(), 1) << l->objectName().toStdString();
    }
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("ALPHA"));
    EXPECT_EQ(f_->medecinSelectionne(), QStringLiteral("DUPONT"));
    // A click (left, right, with Ctrl, double) on the blank part of a list below its
    // lines: the choice stays, and the visit is booked for it.
    for (QListWidget* l : {static_cast<QListWidget*>(controle<ListeChoix>("LstLabo")), static_cast<QListWidget*>(controle<ListeChoix>("LstMed"))}) {
        SCOPED_TRACE(l->objectName().toStdString());
        const QPoint vide(l->viewport()->width() / 2, l->viewport()->height() - 4);
        ASSERT_FALSE(l->itemAt(vide)) << "the list needs a blank part";
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, vide);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier, vide);
        QTest::mouseClick(l->viewport(), Qt::RightButton, {}, vide);
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, vide);
        EXPECT_EQ(l->selectedItems().size(), 1);
    }
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("ALPHA"));
    EXPECT_EQ(f_->medecinSelectionne(), QStringLiteral("DUPONT"));
    jour(5);
    script_.oublier();
    controle<QPushButton>("CmdEnr")->click();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(s_->visitesJour("DUPONT", "05", "03", "2014")->size(), 1u);
    ASSERT_TRUE(s_->supprimerVisite("05", "03", "2014", "ALPHA", "DUPONT"));

    // Without a laboratory (another program path emptied it), save and delete refuse.
    visite("ALPHA", "06", "03", "2014");
    f_->Charger_RV_Labo();
    jour(5);
    controle<ListeChoix>("LstLabo")->clearSelection();
    script_.oublier();
    controle<QPushButton>("CmdEnr")->click();
    EXPECT_EQ(script_.textes(), QStringList{"Quel est le laboratoire concerné ?"});
    EXPECT_EQ(*s_->compter("Visite"), 1);
    script_.oublier();
    doubleCliquer(controle<ListeChoix>("LstRV"), "06/03/2014  (libre)");
    EXPECT_EQ(script_.textes(), QStringList{"Quel est le laboratoire concerné ?"});
    EXPECT_EQ(*s_->compter("Visite"), 1);
}

TEST_F(Agenda, ValeursAnciennesDeLAllocationLuesCommeALaSauvegarde)
{
    // What the save counts as 0 is refused at the day click too.
    for (const char* p : {"00", " 0", "abc", "1e3"}) {
        SCOPED_TRACE(p);
        if (!s_)
            preparer();
        arreter();
        s_->fixerPassage(s_->passage("ALPHA", "DUPONT")->value().num, QString::fromUtf8(p));
        ouvrir();
        controle<QPushButton>("CmdRV")->click();
        jour(5);
        ASSERT_EQ(script_.messages.size(), 1u);
        EXPECT_EQ(script_.messages[0].titre, QStringLiteral("Laboratoire refusé"));
        EXPECT_TRUE(controle<QLabel>("LblDateRV")->text().isEmpty());
    }
}

// A long history is read as it is scrolled: choosing the doctor reads a few screens;
// End or Ctrl+End takes the list to its oldest line, shown, without reading the lines
// between, which are read as the list is scrolled up from its end (or down from its
// top, Home): every line in the order of the whole history (days of several
// laboratories, "5" and "05", a date that is no day, undated products), none lost or
// doubled where the two parts meet, those another workstation wrote or deleted between
// them since End included. On both lists, with the keyboard.
TEST_F(Agenda, LongHistoriqueLuDepuisSaFin)
{
    preparer(QStringLiteral("10"), QStringLiteral("100,0,1,0"));
    const char* labos[] = {"ALPHA", "beta", "Éclair", "alpha"};
    std::vector<LigneVisite> v;
    for (int i = 0; i < 900; ++i) {
        const QDate d = QDate(2014, 3, 9).addDays(-(i / 3));
        v.push_back({0, "DUPONT", labos[(i * 7) % 4], i % 2 ? QString::number(d.day()) : d.toString("dd"),
                     i % 3 ? QString::number(d.month()) : d.toString("MM"), QString::number(d.year()), ""});
        if (i % 3 == 0) {
            ASSERT_TRUE(s_->ajouterProduit({0, "DUPONT", labos[i % 4], i % 2 ? "Jean" : "Paul", d,
                                            i % 4 ? "ZORBEX\n" : "ABCDINE\nZORBEX\n"}) > 0);
        }
    }
    v.push_back({0, "DUPONT", "GAMMA", "31", "09", "2013", ""});
    ASSERT_TRUE(s_->ajouterVisites(v));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s_->ajouterProduit({0, "DUPONT", "GAMMA", "Jean", QDate(), "SANS DATE\n"}) > 0);
    {
        sqlite3* db = connecter(chemin(kBase), SQLITE_OPEN_READWRITE);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE Produit SET Date = NULL WHERE Num IN (SELECT Num FROM Produit WHERE "
                                   "Produit = 'SANS DATE\n' LIMIT 2)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    struct Cas {
        const char* liste;
        int page;
        Qt::KeyboardModifiers touche;
        bool parLeHaut;
    };
    const Cas cas[] = {{"LstHist", 0, {}, false}, {"LstHist", 0, Qt::ControlModifier, true},
                       {"LstHistPr", 2, {}, false}, {"LstHistPr", 2, Qt::ControlModifier, true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.liste << (c.touche ? ", Ctrl+Fin" : ", Fin")
                                        << (c.parLeHaut ? ", puis du haut vers le bas" : ", puis vers le haut"));
        arreter();
        ouvrir();
        f_->show();
        controle<QTabWidget>("TS")->setCurrentIndex(c.page);
        auto* vue = controle<QListView>(c.liste);
        controle<QScrollArea>("defilement")->ensureWidgetVisible(vue);
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        const auto attendu = [&] {
            return c.page == 0 ? construireListesMedecin(*s_->visitesMedecin("DUPONT"), QDate(2014, 3, 10)).historique
                               : lignesHistorique(*s_->produitsMedecin("DUPONT"), FormeHistorique::Tout);
        };
        QAbstractItemModel* modele = vue->model();
        EXPECT_GT(modele->rowCount(), 0);
        EXPECT_LT(modele->rowCount(), 250);
        vue->setFocus();
        QTest::keyClick(vue, Qt::Key_End, c.touche);
        QCoreApplication::processEvents();
        EXPECT_EQ(vue->currentIndex().row(), modele->rowCount() - 1);
        EXPECT_EQ(vue->currentIndex().data().toString(), attendu().last());
        EXPECT_TRUE(vue->viewport()->rect().contains(vue->visualRect(vue->currentIndex())));

        // Another workstation, between the two parts: two rows added (the list longer than
        // counted), another deleted (the first of a day's three visits, that of the
        // fixture's row n, with its product).
        const int k = int(&c - &cas[0]);
        const QDate milieu = QDate(2014, 3, 9).addDays(-150 - 10 * k);
        const QDate efface = milieu.addDays(-6);
        const int n = (156 + 10 * k) * 3;
        if (c.page == 0) {
            for (const QDate& d : {milieu, milieu.addDays(-1)})
                ASSERT_GE(s_->ajouterVisite({0, "DUPONT", "DELTA", QString::number(d.day()), QString::number(d.month()),
                                             QString::number(d.year()), ""}),
                          0);
            ASSERT_TRUE(s_->supprimerVisite(efface.toString("dd"), efface.toString("MM"),
                                            QString::number(efface.year()), labos[(n * 7) % 4], "DUPONT"));
        } else {
            for (const QDate& d : {milieu, milieu.addDays(-1)})
                ASSERT_GT(s_->ajouterProduit({0, "DUPONT", "DELTA", "Jean", d, "OMEGA\n"}), 0);
            const auto p = s_->produitVisite(labos[n % 4], "DUPONT", efface);
            ASSERT_TRUE(p.ok() && *p);
            ASSERT_TRUE(s_->supprimerProduit((*p)->num));
        }
        const auto cle = c.parLeHaut ? Qt::Key_PageDown : Qt::Key_PageUp;
        if (c.parLeHaut)
            QTest::keyClick(vue, Qt::Key_Home);
        const int fin = c.parLeHaut ? -1 : 0;
        for (int i = 0; i < 2000 && vue->currentIndex().row() != (fin < 0 ? modele->rowCount() - 1 : 0); ++i) {
            QTest::keyClick(vue, cle);
            QCoreApplication::processEvents();
        }
        // Where the lines first differ, not the whole lists.
        const QStringList voulu = attendu();
        EXPECT_EQ(modele->rowCount(), voulu.size());
        for (int i = 0; i < std::min<int>(modele->rowCount(), voulu.size()); ++i)
            if (modele->index(i, 0).data().toString() != voulu[i]) {
                ADD_FAILURE() << "ligne " << i << " : « " << modele->index(i, 0).data().toString().toStdString()
                              << " » au lieu de « " << voulu[i].toStdString() << " »";
                break;
            }
    }
}

// On a shown window, a doctor chosen in the list gets his history (the visits' on the
// left, the products' on their page) drawn once, with its lines: never an empty list
// for a moment, then the lines.
TEST_F(Agenda, HistoriquesDessinesUneFoisAvecLeursLignes)
{
    preparer(QStringLiteral("10"), QStringLiteral("100,0,1,0"));
    std::vector<LigneVisite> v;
    for (int i = 0; i < 300; ++i) {
        const QDate d = QDate(2014, 3, 9).addDays(-i);
        v.push_back({0, "DUPONT", "ALPHA", QString::number(d.day()), QString::number(d.month()),
                     QString::number(d.year()), ""});
        ASSERT_TRUE(s_->ajouterProduit({0, "DUPONT", "ALPHA", "Jean", d, "ZORBEX\n"}));
    }
    ASSERT_TRUE(s_->ajouterVisites(v));
    ASSERT_TRUE(demarrer());
    f_->show();
    for (const auto& [page, nom] : {std::pair{0, "LstHist"}, std::pair{2, "LstHistPr"}}) {
        SCOPED_TRACE(nom);
        choisirMedecin("MARTIN");
        controle<QTabWidget>("TS")->setCurrentIndex(page);
        auto* vue = controle<QListView>(nom);
        controle<QScrollArea>("defilement")->ensureWidgetVisible(vue);
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(vue->isVisible());
        ASSERT_EQ(vue->model()->rowCount(), 0);
        struct Peintures : QObject {
            QAbstractItemModel* modele = nullptr;
            std::vector<int> lignes; // the model's rows at each paint
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    lignes.push_back(modele->rowCount());
                return false;
            }
        } peintures;
        peintures.modele = vue->model();
        vue->viewport()->installEventFilter(&peintures);
        // The keyboard takes the doctors' list from MARTIN up to DUPONT.
        auto* medecins = controle<ListeChoix>("LstMed");
        medecins->setFocus();
        QTest::keyClick(medecins, Qt::Key_Up);
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        vue->viewport()->removeEventFilter(&peintures);
        ASSERT_EQ(f_->medecinSelectionne(), QStringLiteral("DUPONT"));
        EXPECT_GT(vue->model()->rowCount(), 0);
        EXPECT_LT(vue->model()->rowCount(), 300);
        EXPECT_EQ(peintures.lignes, std::vector<int>{vue->model()->rowCount()});
        EXPECT_TRUE(vue->verticalScrollBar()->isVisible());
    }
}

// A window left open overnight shows the new day: its caption and visits, the history
// that now holds the day before, today's mark on the grid, the products' date when it
// was the day before's; the years offered on New Year's Day. Not under a dialog: its
// window stays as it was until it is closed.
TEST_F(Agenda, LeJourSuivantSansRedemarrer)
{
    preparer(QStringLiteral("10"), QStringLiteral("100,0,1,0"));
    visite("ALPHA", "10", "03", "2014");
    visite("BETA", "11", "03", "2014");
    visite("GAMMA", "02", "01", "2015");
    ouvrir();
    f_->show();
    const auto jourDuJour = [&] { return controle<QLabel>("LblRVJ")->text(); };
    EXPECT_EQ(jourDuJour(), QStringLiteral("Rendez-vous du jour : 10/03/2014"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRVJour")), QStringList{" ALPHA"});
    EXPECT_EQ(controle<QTableWidget>("FG")->item(9, 0)->background().color(), kFondAujourdhui);

    fixerAujourdhui(QDate(2014, 3, 11));
    {
        QDialog dialogue(f_.get());
        dialogue.setModal(true);
        dialogue.show();
        QCoreApplication::processEvents();
        laisserVeiller();
        EXPECT_EQ(jourDuJour(), QStringLiteral("Rendez-vous du jour : 10/03/2014"));
    }
    laisserVeiller();
    EXPECT_EQ(jourDuJour(), QStringLiteral("Rendez-vous du jour : 11/03/2014"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRVJour")), QStringList{" BETA"});
    EXPECT_EQ(lignes(controle<QListView>("LstHist")).value(0), QStringLiteral("  10/03/2014      ALPHA"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(10, 0)->background().color(), kFondAujourdhui);
    EXPECT_NE(controle<QTableWidget>("FG")->item(9, 0)->background().color(), kFondAujourdhui);
    EXPECT_EQ(controle<QDateEdit>("DTP")->date(), QDate(2014, 3, 11));
    // A date the user chose stays.
    controle<QDateEdit>("DTP")->setDate(QDate(2014, 3, 5));

    fixerAujourdhui(QDate(2015, 1, 2));
    laisserVeiller();
    EXPECT_EQ(jourDuJour(), QStringLiteral("Rendez-vous du jour : 02/01/2015"));
    EXPECT_EQ(controle<QComboBox>("CboAn")->itemText(0), QStringLiteral("2015"));
    EXPECT_EQ(controle<QComboBox>("CboAn")->currentText(), QStringLiteral("2015"));
    EXPECT_EQ(controle<QLabel>("LblMois")->text(), QStringLiteral("Janvier"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(1, 0)->background().color(), kFondAujourdhui);
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRVJour")), QStringList{" GAMMA"});
    EXPECT_EQ(controle<QDateEdit>("DTP")->date(), QDate(2014, 3, 5));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

// Another workstation (another process on the same store) books while this window is
// open: the month, today's visits (the line chosen kept, the card not shown), the
// laboratory's visits and the top of the history show it at the next look, without a
// click; not under a dialog.
TEST_F(Agenda, LesReservationsDUnAutrePosteSAffichent)
{
    preparer();
    for (const char* l : {"L0", "M0"}) {
        s_->ajouterLabo(l);
        s_->ajouterPassages({{l, "DUPONT"}});
        s_->fixerPassage(s_->passage(l, "DUPONT")->value().num, "10");
    }
    visite("ALPHA", "10", "03", "2014");
    ouvrir("M0");
    f_->show();
    choisirLabo("ALPHA");
    controle<QTabWidget>("TS")->setCurrentIndex(0);
    ASSERT_EQ(lignes(controle<ListeChoix>("LstRVJour")), QStringList{" ALPHA"});
    ASSERT_EQ(controle<ListeChoix>("LstRVJour")->currentRow(), 0);
    choisirLabo("M0");
    controle<QTabWidget>("TS")->setCurrentIndex(0);
    controle<ListeChoix>("LstRVJour")->selectionnerSansSignal(0);
    EXPECT_EQ(compte(1), QStringLiteral("0    labo(s)"));

    {
        QDialog dialogue(f_.get());
        dialogue.setModal(true);
        dialogue.show();
        // The other workstation books L0 on 01/03 and M0 today.
        EXPECT_EQ(autrePosteReserve(chemin(kBase), QStringLiteral("10")), QStringLiteral("2 0 0 0"));
        laisserVeiller();
        EXPECT_EQ(compte(1), QStringLiteral("0    labo(s)"));
    }
    laisserVeiller();
    EXPECT_EQ(compte(1), QStringLiteral("1    labo(s)"));
    EXPECT_EQ(compte(10), QStringLiteral("2    labo(s)"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRVJour")), (QStringList{" ALPHA", " M0"}));
    EXPECT_EQ(controle<ListeChoix>("LstRVJour")->currentRow(), 0);
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 0);
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRV")), QStringList{"10/03/2014  (libre)"});
    EXPECT_EQ(lignes(controle<QListView>("LstHist")).value(0), QStringLiteral("  01/03/2014      L0"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();

    // The month overview follows too, without bringing its page forward.
    controle<QAction>("mnuVoirRV")->trigger();
    controle<QTabWidget>("TS")->setCurrentIndex(1);
    EXPECT_EQ(autrePosteReserve(chemin(kBase), QStringLiteral("12")), QStringLiteral("1 1 0 0"));
    laisserVeiller();
    EXPECT_TRUE(lignes(controle<QListWidget>("LstListe")).contains(QStringLiteral("  12    M0")))
        << lignes(controle<QListWidget>("LstListe")).join(" | ").toStdString();
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 1);
    EXPECT_EQ(compte(12), QStringLiteral("1    labo(s)"));
    controle<QTabWidget>("TS")->setCurrentIndex(0);
    controle<QAction>("mnuVoirRV")->trigger();

    // This window's own booking is no other workstation's.
    f_->findChild<QTimer*>(QStringLiteral("veille"))->stop();
    controle<QPushButton>("CmdRV")->click();
    jour(20);
    controle<QPushButton>("CmdEnr")->click();
    EXPECT_EQ(compte(20), QStringLiteral("1    labo(s)"));
    EXPECT_FALSE(f_->base()->modifieeAilleurs());
}

// Another workstation (another process on the same store) books the last visit M0 is
// allowed while this one's time window is open: when it saves, this window checks the
// allowance again under the write lock, says it is reached and asks, as it would have
// alone; answered No, nothing is saved.
TEST_F(Agenda, LesPassagesAtteintsPendantLaSaisieDeLHeureSontDits)
{
    preparer(QStringLiteral("10"), QStringLiteral("100,1,0,0"));
    for (const auto& [l, p] : {std::pair{"L0", "10"}, {"M0", "1"}}) {
        s_->ajouterLabo(l);
        s_->ajouterPassages({{l, "DUPONT"}});
        s_->fixerPassage(s_->passage(l, "DUPONT")->value().num, p);
    }
    ouvrir("M0");
    controle<QPushButton>("CmdRV")->click();
    QString autrePoste;
    bool heureDemandee = false;
    QTimer::singleShot(0, [&] {
        auto* h = qobject_cast<FrmHeure*>(QApplication::activeModalWidget());
        ASSERT_TRUE(h);
        heureDemandee = true;
        // The other workstation books L0 on 01/03 and M0 on 10/03.
        autrePoste = autrePosteReserve(chemin(kBase), QStringLiteral("10"));
        QTest::keyClicks(enfant<QLineEdit>(h, "MEB"), "14");
        enfant<QPushButton>(h, "CmdOK")->click();
    });
    script_.reponses = {Reponse::Non};
    reserver(5);
    EXPECT_TRUE(heureDemandee);
    EXPECT_EQ(autrePoste, QStringLiteral("2 0 0 0"));
    EXPECT_EQ(script_.textes(), (QStringList{"Les 1 visites accordées à M0 pour l'année 2014 ont été atteintes.",
                                             "Voulez-vous quand même enregistrer ce RV ?"}));
    EXPECT_EQ(*s_->compterVisitesLaboMedecinAn("M0", "DUPONT", "2014"), 1);
    EXPECT_TRUE(s_->visitesJour("DUPONT", "05", "03", "2014")->empty());
}

// Coming back to the window (another window was in front) shows at once what another
// workstation booked meanwhile, without waiting for the window's next periodic look.
TEST_F(Agenda, RevenirALaFenetreMontreLesReservationsDUnAutrePoste)
{
    preparer();
    for (const char* l : {"L0", "M0"}) {
        s_->ajouterLabo(l);
        s_->ajouterPassages({{l, "DUPONT"}});
        s_->fixerPassage(s_->passage(l, "DUPONT")->value().num, "10");
    }
    ouvrir("M0");
    // Only the activation can bring the other workstation's visits.
    f_->findChild<QTimer*>(QStringLiteral("veille"))->stop();
    f_->show();
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    QWidget ailleurs;
    ailleurs.resize(200, 100);
    ailleurs.show();
    ailleurs.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ailleurs));

    EXPECT_EQ(autrePosteReserve(chemin(kBase), QStringLiteral("10")), QStringLiteral("2 0 0 0"));
    QTest::qWait(50);
    EXPECT_EQ(compte(10), QStringLiteral("0    labo(s)"));
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    // Read a double click's time after the activation (see the next test).
    for (int i = 0; i < 100 && compte(10) != QStringLiteral("1    labo(s)"); ++i)
        QTest::qWait(20);
    EXPECT_EQ(compte(10), QStringLiteral("1    labo(s)"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRV")), QStringList{"10/03/2014  (libre)"});
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

// A double click on a visit, in the window behind another one, just after another
// workstation removed that visit: the first click brings the window to the front. The
// double click is on the line that was clicked, never on the one that moved up into
// its place: the question names the visit clicked, and the answer removes nothing else.
TEST_F(Agenda, LeDoubleClicQuiRameneLaFenetreVisePasLaLigneRemontee)
{
    preparer();
    for (const char* j : {"05", "06", "07"})
        visite("ALPHA", j, "03", "2014");
    ouvrir();
    f_->findChild<QTimer*>(QStringLiteral("veille"))->stop();
    controle<QTabWidget>("TS")->setCurrentIndex(1);
    f_->show();
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    auto* liste = controle<ListeChoix>("LstRV");
    ASSERT_EQ(lignes(liste), (QStringList{"07/03/2014  (libre)", "06/03/2014  (libre)", "05/03/2014  (libre)"}));
    QWidget ailleurs;
    ailleurs.resize(200, 100);
    ailleurs.show();
    ailleurs.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ailleurs));
    QTest::qWait(QApplication::doubleClickInterval() + 50);

    ASSERT_TRUE(s_->supprimerVisite("07", "03", "2014", "ALPHA", "DUPONT"));
    const QPoint centre = liste->visualItemRect(liste->item(0)).center();
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    // The window system brings the window to the front, then gives it the click.
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(liste->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_FALSE(script_.messages.empty());
    EXPECT_EQ(script_.messages.front().texte,
              QStringLiteral("Supprimer le rendez vous du 07/03/2014  (libre) avec DUPONT ?   "));
    EXPECT_EQ(*s_->compter("Visite"), 2);
    for (int i = 0; i < 100 && lignes(liste).size() != 2; ++i)
        QTest::qWait(20);
    EXPECT_EQ(lignes(liste), (QStringList{"06/03/2014  (libre)", "05/03/2014  (libre)"}));
}

// The laboratory or the doctor chosen here is removed or renamed on another workstation
// before this one saves: the visit would belong to no card. Nothing is saved, the user
// is told, and the lists follow at once.
TEST_F(Agenda, UnRendezVousPourUnLaboratoireOuUnMedecinPartiAilleurs)
{
    const struct {
        const char* cas;
        QStringList autrePoste;
        const char* liste;
        QString ligneDisparue;
    } cas[] = {
        {"laboratoire supprimé", {"supprimer", "ALPHA"}, "LstLabo", "  ALPHA"},
        {"laboratoire renommé", {"renommer", "ALPHA", "OMÉGA"}, "LstLabo", "  ALPHA"},
        {"médecin supprimé", {"supprimer-medecin", "DUPONT"}, "LstMed", "  DUPONT"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        arreter();
        dossier_ = std::make_unique<QTemporaryDir>();
        preparer();
        ouvrir();
        f_->findChild<QTimer*>(QStringLiteral("veille"))->stop();
        controle<QPushButton>("CmdRV")->click();
        jour(20);
        ASSERT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
        ASSERT_EQ(autrePosteLabos(chemin(kBase), c.autrePoste.first(), c.autrePoste.mid(1)), QStringLiteral("0"));
        controle<QPushButton>("CmdEnr")->click();
        ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
        EXPECT_EQ(script_.dernier().texte,
                  QStringLiteral("Le laboratoire ALPHA ou le médecin DUPONT a été supprimé ou renommé sur un autre "
                                 "poste : le rendez-vous n'a pas été enregistré.\n\nLes listes vont être mises à "
                                 "jour ; choisissez de nouveau le laboratoire et le médecin."));
        EXPECT_EQ(*s_->compter("Visite"), 0);
        EXPECT_FALSE(lignes(controle<ListeChoix>(c.liste)).contains(c.ligneDisparue));
    }
}

TEST_F(Agenda, ListesDuMedecinEtDuLaboratoire)
{
    preparer();
    visite("GAMMA", "10", "03", "2014");
    visite("ALPHA", "10", "03", "2014", "10H30");
    visite("ALPHA", "05", "01", "2014");
    visite("BETA", "20", "12", "2013");
    visite("ALPHA", "03", "03", "2014");
    visite("ALPHA", "20", "03", "2014", "08H00");
    ouvrir();
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRVJour")), (QStringList{" ALPHA  [_ 10H30 _]", " GAMMA"}));
    EXPECT_EQ(controle<ListeChoix>("LstRVJour")->item(0)->toolTip(), QStringLiteral(" ALPHA  [ 10H30 ]  "));
    EXPECT_EQ(lignes(controle<QListView>("LstHist")),
              (QStringList{"  03/03/2014      ALPHA", "  05/01/2014      ALPHA", "  20/12/2013      BETA"}));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRV")), (QStringList{"20/03/2014  (08H00)", "10/03/2014  (10H30)", "03/03/2014  (libre)",
                                              "05/01/2014  (libre)"}));
    // ALPHA is today's visitor: its line of the day list is selected with it.
    EXPECT_EQ(controle<ListeChoix>("LstRVJour")->currentRow(), 0);
    choisirLabo("BETA");
    EXPECT_TRUE(controle<ListeChoix>("LstRVJour")->selectedItems().isEmpty());

    // A click on today's GAMMA shows that laboratory's card.
    controle<QTabWidget>("TS")->setCurrentIndex(0);
    controle<ListeChoix>("LstRVJour")->setCurrentRow(1);
    EXPECT_EQ(f_->laboSelectionne(), QStringLiteral("GAMMA"));
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 1);
    EXPECT_EQ(controle<QLabel>("LBlLabo")->text(), QStringLiteral("GAMMA"));
}

// Two laboratories whose long names differ only at their end: in the laboratories'
// list, today's visits and the history, the two lines as drawn differ (a name too long
// for the column is cut in its middle, not before its end), and each line's tooltip
// holds the whole name.
TEST_F(Agenda, NomsLongsDistinctsDansLesListes)
{
    preparer();
    const QString nom = QStringLiteral("Laboratoires Pharmaceutiques Réunis du Sud-Ouest et des Pyrénées %1");
    for (const char* n : {"07", "08"}) {
        const QString l = nom.arg(QLatin1String(n));
        s_->ajouterLabo(l);
        s_->ajouterVisite({0, "DUPONT", l, "10", "03", "2014", ""});
        s_->ajouterVisite({0, "DUPONT", l, "05", "03", "2014", ""});
    }
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    f_->show();
    QCoreApplication::processEvents();
    for (const char* nomListe : {"LstLabo", "LstRVJour", "LstHist"}) {
        SCOPED_TRACE(nomListe);
        auto* liste = controle<QAbstractItemView>(nomListe);
        QList<QModelIndex> deux;
        for (int i = 0; i < liste->model()->rowCount(); ++i) {
            const QModelIndex x = liste->model()->index(i, 0);
            if (x.data().toString().contains(QStringLiteral("Sud-Ouest")))
                deux << x;
        }
        ASSERT_EQ(deux.size(), 2);
        const QString texte = deux[0].data().toString();
        ASSERT_GT(liste->fontMetrics().horizontalAdvance(texte), liste->viewport()->width()) << "assez long pour être coupé";
        const QImage image = liste->viewport()->grab().toImage();
        const auto ligne = [&](const QModelIndex& x) {
            const QRect r = liste->visualRect(x).intersected(liste->viewport()->rect());
            return image.copy(QRect(r.topLeft() * image.devicePixelRatio(), r.size() * image.devicePixelRatio()));
        };
        EXPECT_NE(ligne(deux[0]), ligne(deux[1]));
        for (const QModelIndex& x : deux)
            EXPECT_TRUE(x.data(Qt::ToolTipRole).toString().contains(nom.arg(x.data().toString().right(2))))
                << x.data(Qt::ToolTipRole).toString().toStdString();
    }
}

TEST_F(Agenda, SuppressionDUnRendezVous)
{
    preparer();
    visite("ALPHA", "05", "03", "2014");
    visite("ALPHA", "05", "03", "2014");
    visite("ALPHA", "17", "03", "2014", "09H00");
    ouvrir();
    EXPECT_EQ(compte(5), QStringLiteral("2    labo(s)"));
    script_.reponses = {Reponse::Non};
    emit controle<ListeChoix>("LstRV")->itemDoubleClicked(controle<ListeChoix>("LstRV")->item(0));
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("Supprimer le rendez vous du 17/03/2014  (09H00) avec DUPONT ?   "));
    EXPECT_EQ(script_.dernier().defaut, Reponse::Non);
    EXPECT_EQ(*s_->compter("Visite"), 3);

    script_.reponses = {Reponse::Oui};
    emit controle<ListeChoix>("LstRV")->itemDoubleClicked(controle<ListeChoix>("LstRV")->item(1));
    EXPECT_EQ(*s_->compter("Visite"), 2);
    EXPECT_EQ(compte(5), QStringLiteral("1    labo(s)"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRV")), (QStringList{"17/03/2014  (09H00)", "05/03/2014  (libre)"}));

    // Removed meanwhile from another workstation: said, and the lists follow the store.
    s_->supprimerVisite("17", "03", "2014", "ALPHA", "DUPONT");
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    emit controle<ListeChoix>("LstRV")->itemDoubleClicked(controle<ListeChoix>("LstRV")->item(0));
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_EQ(script_.messages[1].icone, Icone::Information);
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRV")), QStringList{"05/03/2014  (libre)"});

    controle<QTabWidget>("TS")->setCurrentIndex(0);
    controle<QAction>("mnusupRV")->trigger();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Faites un double click sur le rendez-vous à supprimer."));
    EXPECT_EQ(controle<QTabWidget>("TS")->currentIndex(), 1);
}

TEST_F(Agenda, ApercuDuMois)
{
    preparer();
    visite("GAMMA", "17", "03", "2014");
    visite("BETA", "03", "03", "2014");
    visite("ALPHA", "03", "03", "2014");
    visite("ALPHA", "03", "04", "2014");
    ouvrir();
    controle<QAction>("mnuVoirRV")->trigger();
    EXPECT_EQ(lignes(controle<QListWidget>("LstListe")), (QStringList{"  ", "  03    ALPHA", "  03    BETA", "  17    GAMMA"}));
    EXPECT_EQ(controle<QLabel>("LblListe")->text(), QStringLiteral("Mars 2014 :  3  Laboratoire(s)"));
    EXPECT_EQ(controle<QAction>("mnuVoirRV")->text(), QStringLiteral("Revenir à l'agenda"));
    EXPECT_FALSE(controle<QFrame>("PctListe")->isHidden());
    EXPECT_TRUE(controle<QPushButton>("CmdRV")->isHidden());
    EXPECT_FALSE(controle<QFrame>("PctListe")->isHidden());

    emit controle<EtiquetteCliquable>("EtMois_3")->clique(Qt::LeftButton);
    EXPECT_EQ(lignes(controle<QListWidget>("LstListe")), (QStringList{"  ", "  03    ALPHA"}));
    emit controle<EtiquetteCliquable>("EtMois_4")->clique(Qt::LeftButton);
    EXPECT_TRUE(controle<QListWidget>("LstListe")->count() == 0);
    EXPECT_EQ(controle<QLabel>("LblListe")->text(), QStringLiteral("Mai 2014 :  Aucun Laboratoire"));
    choisirMedecin("MARTIN");
    EXPECT_EQ(controle<QLabel>("LblListe")->text(), QStringLiteral("Mai 2014 :  Aucun Laboratoire"));
    EXPECT_FALSE(controle<QFrame>("PctListe")->isHidden());

    controle<QAction>("mnuVoirRV")->trigger();
    EXPECT_TRUE(controle<QFrame>("PctListe")->isHidden());
    EXPECT_TRUE(controle<QFrame>("PctListe")->isHidden());
    EXPECT_FALSE(controle<QPushButton>("CmdRV")->isHidden());
    EXPECT_EQ(controle<QAction>("mnuVoirRV")->text(), QStringLiteral("Voir les RV d'un mois pour un médecin"));

    controle<QAction>("mnuVoirRV")->trigger();
    controle<QPushButton>("CmdListeQuitte")->click();
    EXPECT_TRUE(controle<QFrame>("PctListe")->isHidden());
    EXPECT_TRUE(controle<QFrame>("PctRV")->isHidden());
}

// The overview follows what is done here as it follows other workstations: a visit
// deleted from the card, a laboratory renamed, a laboratory deleted with its visits.
TEST_F(Agenda, ApercuSuitLesChangementsFaitsIci)
{
    preparer();
    visite("GAMMA", "17", "03", "2014");
    visite("BETA", "03", "03", "2014");
    visite("ALPHA", "04", "03", "2014");
    ouvrir("ALPHA");
    controle<QAction>("mnuVoirRV")->trigger();
    const auto apercu = [&] { return lignes(controle<QListWidget>("LstListe")); };
    ASSERT_EQ(apercu(), (QStringList{"  ", "  03    BETA", "  04    ALPHA", "  17    GAMMA"}));

    script_.reponses = {Reponse::Oui};
    doubleCliquer(controle<ListeChoix>("LstRV"), "04/03/2014  (libre)");
    EXPECT_EQ(apercu(), (QStringList{"  ", "  03    BETA", "  17    GAMMA"}));
    EXPECT_EQ(controle<QLabel>("LblListe")->text(), QStringLiteral("Mars 2014 :  2  Laboratoire(s)"));

    choisirLabo("GAMMA");
    script_.saisiesAFaire = {QStringLiteral("omega")};
    controle<QAction>("mnurenomlabo")->trigger();
    EXPECT_EQ(apercu(), (QStringList{"  ", "  03    BETA", "  17    OMEGA"}));

    script_.reponses = {Reponse::Oui};
    doubleCliquer(controle<ListeChoix>("LstLabo"), "  BETA");
    EXPECT_EQ(apercu(), (QStringList{"  ", "  17    OMEGA"}));
    EXPECT_EQ(controle<QLabel>("LblListe")->text(), QStringLiteral("Mars 2014 :  1  Laboratoire(s)"));
    EXPECT_EQ(*s_->compter("Visite"), 1);
}

// The overview opened on a shown window draws its list once, and opened again it does
// not place its panel again: the controls it replaces are hidden before it shows.
TEST_F(Agenda, ApercuDessineSaListeUneFois)
{
    preparer();
    for (int j = 1; j <= 28; ++j)
        visite("ALPHA", qPrintable(QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0'))), "03", "2014");
    ouvrir();
    f_->show();
    QCoreApplication::processEvents();
    struct Compteur : QObject {
        int peintures = 0, placements = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            peintures += e->type() == QEvent::Paint;
            placements += e->type() == QEvent::Move || e->type() == QEvent::Resize;
            return false;
        }
    } liste, panneau;
    controle<QListWidget>("LstListe")->viewport()->installEventFilter(&liste);
    controle<QFrame>("PctListe")->installEventFilter(&panneau);
    for (int fois = 0; fois < 2; ++fois) {
        SCOPED_TRACE(fois);
        liste.peintures = panneau.placements = 0;
        controle<QAction>("mnuVoirRV")->trigger();
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(controle<QListWidget>("LstListe")->count(), 29);
        EXPECT_EQ(liste.peintures, 1);
        if (fois == 1) {
            EXPECT_EQ(panneau.placements, 0);
        }
        controle<QAction>("mnuVoirRV")->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(controle<QFrame>("PctListe")->isHidden());
    }
}

TEST_F(Agenda, ApercuSansMedecinNiMois)
{
    preparer();
    ASSERT_TRUE(demarrer());
    controle<QAction>("mnuVoirRV")->trigger();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Sélectionnez un médecin."));
    choisirMedecin("DUPONT");
    choisirAnnee(2);
    controle<QAction>("mnuVoirRV")->trigger();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Sélectionnez un mois."));
    EXPECT_TRUE(controle<QFrame>("PctListe")->isHidden());
}

TEST_F(Agenda, ChangementDAnneeEfface)
{
    preparer();
    visite("ALPHA", "05", "03", "2014");
    ouvrir();
    controle<QPushButton>("CmdRV")->click();
    jour(6);
    choisirAnnee(1);
    EXPECT_FALSE(moisAffiche());
    EXPECT_TRUE(controle<QLabel>("LblMois")->text().isEmpty());
    EXPECT_TRUE(controle<QTableWidget>("FG")->item(4, 4)->text().isEmpty());
    EXPECT_EQ(controle<EtiquetteCliquable>("EtMois_2")->palette().color(QPalette::Window), kSelecteurMois);
    EXPECT_TRUE(controle<QFrame>("PctRV")->isHidden());
    EXPECT_TRUE(controle<QLabel>("LblDateRV")->text().isEmpty());
    EXPECT_EQ(controle<QPushButton>("CmdRV")->text(), QStringLiteral("Fixer Rendez-vous"));
    jour(5);
    EXPECT_TRUE(script_.messages.empty());
    // The next year's March has no visit.
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    EXPECT_EQ(compte(5), QStringLiteral("0    labo(s)"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(4, 3)->text(), QStringLiteral("2015"));
}

} // namespace calvora::test

namespace calvora::test {

// Another workstation holds the store past the wait for its lock: the reads fail, and
// that is said, in French, instead of showing no visit, an allowance of 0 and a
// refusal; the wait itself is signalled after about a second.
TEST_F(Agenda, LectureImpossibleSignaleeEtJamaisPriseADecision)
{
    preparer(QStringLiteral("3"));
    visite("ALPHA", "05", "03", "2014");
    ouvrir("BETA");
    Store::reglerAttenteMaximale(1500);
    std::vector<bool> attentes;
    Store::surAttenteLongue([&](bool a) { attentes.push_back(a); });
    const auto poste = autrePosteVerrouille();

    choisirLabo("ALPHA");
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("La base de données n'a pas pu être lue")));
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("occupée par un autre poste")));
    EXPECT_NE(controle<QLabel>("LblPass")->text(), QStringLiteral("0"));
    EXPECT_EQ(attentes, (std::vector<bool>{true, false}));

    // A day clicked to book: no refusal drawn from a read that failed.
    script_.oublier();
    controle<QPushButton>("CmdRV")->click();
    jour(6);
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("La base de données n'a pas pu être lue")));
    EXPECT_TRUE(controle<QLabel>("LblDateRV")->text().isEmpty());

    poste->kill();
    poste->waitForFinished();
    Store::reglerAttenteMaximale(10000);
    Store::surAttenteLongue({});
    // The lock gone, the same commands work.
    script_.oublier();
    choisirLabo("BETA");
    choisirLabo("ALPHA");
    EXPECT_EQ(controle<QLabel>("LblPass")->text(), QStringLiteral("3"));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstRV")), QStringList{"05/03/2014  (libre)"});
    jour(6);
    EXPECT_EQ(controle<QLabel>("LblDateRV")->text(), QStringLiteral("06/03/2014"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

// A month drawn while another workstation holds the store past the wait for its lock:
// the failed read is said, and the grid shows no count (nor any day full) rather than
// "0 labo(s)" made of it; the count comes back once the store can be read.
TEST_F(Agenda, MoisSansCompteQuandLesVisitesNOntPasPuEtreLues)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 9  1  9  9  9  9  9 "}));
    visite("ALPHA", "04", "03", "2014");
    ouvrir();
    ASSERT_EQ(compte(4), QStringLiteral("1    labo(s)"));
    Store::reglerAttenteMaximale(300);
    auto poste = autrePosteVerrouille();
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("La base de données n'a pas pu être lue")));
    for (int j = 1; j <= 31; ++j) {
        EXPECT_TRUE(compte(j).isEmpty()) << j << " " << compte(j).toStdString();
        EXPECT_NE(controle<QTableWidget>("FG")->item(j - 1, 1)->background().color(), kOr) << j;
    }
    EXPECT_EQ(controle<QTableWidget>("FG")->item(3, 0)->text(), QStringLiteral("mardi"));
    poste->kill();
    poste->waitForFinished();
    Store::reglerAttenteMaximale(10000);
    script_.oublier();
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    EXPECT_EQ(compte(4), QStringLiteral("1    labo(s)"));
    EXPECT_EQ(compte(5), QStringLiteral("0    labo(s)"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(3, 1)->background().color(), kOr);
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

// Rows stored with dates of other shapes are listed readably, and each can be deleted
// with a double click like any other.
TEST_F(Agenda, VisitesAuxDatesInhabituellesListeesEtSupprimables)
{
    preparer();
    visite("ALPHA", "5", "3", "2014");
    visite("ALPHA", "10", "03", "0");
    visite("ALPHA", "1", "1", "99999");
    ouvrir();
    f_->show();
    ASSERT_EQ(lignes(controle<ListeChoix>("LstRV")), (QStringList{"01/01/99999  (libre)", "05/03/2014  (libre)", "10/03/0  (libre)"}));
    for (const char* ligne : {"05/03/2014  (libre)", "10/03/0  (libre)", "01/01/99999  (libre)"}) {
        SCOPED_TRACE(ligne);
        script_.oublier();
        script_.reponses = {Reponse::Oui};
        doubleCliquer(controle<ListeChoix>("LstRV"), QString::fromUtf8(ligne));
        ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
        EXPECT_EQ(script_.messages[0].icone, Icone::Question);
        EXPECT_FALSE(lignes(controle<ListeChoix>("LstRV")).contains(QString::fromUtf8(ligne)));
    }
    EXPECT_EQ(*s_->compter("Visite"), 0);
}

// Another doctor is shown the month and year being looked at, booking still on, so a day
// clicked then is a day of that month; with no month shown (a year just chosen), the
// start's month in the start's own year, the year box brought back to it.
TEST_F(Agenda, UnAutreMedecinGardeLeMoisRegarde)
{
    preparer();
    ASSERT_TRUE(demarrer());
    choisirMedecin("MARTIN");
    choisirLabo("ALPHA");
    choisirAnnee(1);
    emit controle<EtiquetteCliquable>("EtMois_0")->clique(Qt::LeftButton);
    controle<QPushButton>("CmdRV")->click();
    choisirMedecin("DUPONT");
    EXPECT_EQ(moisAffiche(), 0);
    EXPECT_EQ(controle<QLabel>("LblMois")->text(), QStringLiteral("Janvier"));
    EXPECT_EQ(controle<QComboBox>("CboAn")->currentText(), QStringLiteral("2015"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(4, 2)->text(), QStringLiteral("janv."));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(4, 3)->text(), QStringLiteral("2015"));
    EXPECT_FALSE(controle<QFrame>("PctRV")->isHidden());
    reserver(5);
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(s_->visitesJour("DUPONT", "05", "01", "2015")->size(), 1u);
    EXPECT_EQ(*s_->compter("Visite"), 1);

    choisirAnnee(2);
    choisirMedecin("MARTIN");
    EXPECT_EQ(moisAffiche(), 2);
    EXPECT_EQ(controle<QComboBox>("CboAn")->currentText(), QStringLiteral("2014"));
    EXPECT_EQ(controle<QTableWidget>("FG")->item(4, 3)->text(), QStringLiteral("2014"));
}

} // namespace calvora::test

namespace calvora::test {

// The chosen doctor's absences changed on another workstation are drawn at the window's
// next look, and so is their removal.
TEST_F(Agenda, LesAbsencesDUnAutrePosteSeDessinent)
{
    preparer();
    ouvrir();
    auto* grille = controle<QTableWidget>("FG");
    ASSERT_EQ(grille->item(10, 0)->text(), QStringLiteral("mardi"));
    ASSERT_TRUE(ecrireLignes(chemin("Absences  DUPONT.txt"), {"11/03/2014"}));
    laisserVeiller();
    EXPECT_EQ(grille->item(10, 0)->text(), QStringLiteral("Abs - mardi"));
    EXPECT_EQ(grille->item(10, 0)->background().color(), kNoir);
    ASSERT_TRUE(QFile::remove(chemin("Absences  DUPONT.txt")));
    laisserVeiller();
    EXPECT_EQ(grille->item(10, 0)->text(), QStringLiteral("mardi"));
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

} // namespace calvora::test
