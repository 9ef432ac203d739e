// Every command that writes to the store, with the store refusing the write (a trigger
// aborts it, as a locked or read-only store would): one critical message saying so,
// nothing else claimed, and what the window shows stays what the store holds.
#include "ui/Fixture.h"

#include "store/RepertoireDonnees.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <functional>
#include <sqlite3.h>

namespace calvora::test {

struct EcritureRefusee {
    const char* nom;
    const char* declencheur; // the trigger that refuses the write
    const char* laboChoisi;  // the laboratory the user chose before the command
    std::function<void(FenetreTest&, FrmLabo&, DialoguesScript&)> commande;
};

class EcrituresRefusees : public FenetreTest, public ::testing::WithParamInterface<EcritureRefusee> {
public:
    // Helpers of the fixture, for the commands of the table.
    using FenetreTest::choisirLabo;
    using FenetreTest::choisirMedecin;
    using FenetreTest::doubleCliquer;

protected:
    // What the window shows and what the store holds, to compare before and after.
    QStringList etat()
    {
        QStringList r;
        r << lignes(controle<ListeChoix>("LstMed")) << QStringLiteral("|") << lignes(controle<ListeChoix>("LstLabo")) << QStringLiteral("|")
          << lignes(controle<ListeChoix>("LstRV")) << QStringLiteral("|") << controle<QLabel>("LblPass")->text();
        for (int j = 0; j < controle<QTableWidget>("FG")->rowCount(); ++j)
            if (controle<QTableWidget>("FG")->item(j, 4))
                r << controle<QTableWidget>("FG")->item(j, 4)->text();
        r << fichier("Medecin.ini");
        for (const char* sql : {"SELECT group_concat(Labo || '/' || ifnull(Tel, ''), ',') FROM Labo",
                                "SELECT group_concat(Labo || '/' || Jour, ',') FROM Visite",
                                "SELECT group_concat(Labo || '/' || Medecin || '/' || ifnull(Passage, ''), ',') FROM Passage"}) {
            sqlite3* db = connecter(chemin(kBase), SQLITE_OPEN_READONLY);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        return r;
    }
};

TEST_P(EcrituresRefusees, UnMessageCritiqueEtRienDeChange)
{
    installer({"Dupont"});
    {
        auto s = base();
        for (const char* l : {"ALPHA", "BETA"}) {
            s->ajouterLabo(l);
            s->ajouterPassages({{l, "DUPONT"}});
            s->fixerPassage(s->passage(l, "DUPONT")->value().num, "4");
        }
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", ""});
    }
    ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 9  9  9  9  9  9  9 "}));
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    choisirLabo(QString::fromUtf8(GetParam().laboChoisi));
    emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
    {
        sqlite3* db = connecter(chemin(kBase), SQLITE_OPEN_READWRITE);
        char* msg = nullptr;
        ASSERT_EQ(sqlite3_exec(db, GetParam().declencheur, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_close(db);
    }
    const QStringList avant = etat();
    script_.oublier();
    GetParam().commande(*this, *f_, script_);
    int critiques = 0;
    for (const Message& m : script_.messages) {
        critiques += m.icone == Icone::Critique;
        // Nothing may claim the change was made.
        EXPECT_NE(m.icone, Icone::Information) << m.texte.toStdString();
    }
    EXPECT_EQ(critiques, 1) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(etat(), avant);
}


// A control of the window by its name; one that does not exist fails the test.
template <typename T>
T* trouve(FrmLabo& f, const char* nom)
{
    T* c = f.findChild<T*>(QLatin1String(nom));
    if (!c)
        throw std::runtime_error(std::string("contrôle introuvable : ") + nom);
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Commandes, EcrituresRefusees,
    ::testing::Values(
        EcritureRefusee{"Reserver", "CREATE TRIGGER refus BEFORE INSERT ON Visite BEGIN SELECT RAISE(ABORT, 'refus'); END", "ALPHA",
                        [](FenetreTest&, FrmLabo& f, DialoguesScript&) {
                            trouve<QPushButton>(f, "CmdRV")->click();
                            emit trouve<QTableWidget>(f, "FG")->cellClicked(5, 1);
                            trouve<QPushButton>(f, "CmdEnr")->click();
                        }},
        EcritureRefusee{"SupprimerUneVisite",
                        "CREATE TRIGGER refus BEFORE DELETE ON Visite BEGIN SELECT RAISE(ABORT, 'refus'); END", "ALPHA",
                        [](FenetreTest& t, FrmLabo& f, DialoguesScript& d) {
                            d.reponses = {Reponse::Oui};
                            static_cast<EcrituresRefusees&>(t).doubleCliquer(trouve<QListWidget>(f, "LstRV"), trouve<QListWidget>(f, "LstRV")->item(0)->text());
                        }},
        EcritureRefusee{"AjouterUnLaboratoire",
                        "CREATE TRIGGER refus BEFORE INSERT ON Labo BEGIN SELECT RAISE(ABORT, 'refus'); END", "ALPHA",
                        [](FenetreTest&, FrmLabo& f, DialoguesScript& d) {
                            d.saisiesAFaire = {QStringLiteral("GAMMA")};
                            trouve<QToolButton>(f, "menu_1")->click();
                        }},
        EcritureRefusee{"RenommerUnLaboratoire",
                        "CREATE TRIGGER refus BEFORE UPDATE ON Labo BEGIN SELECT RAISE(ABORT, 'refus'); END", "BETA",
                        [](FenetreTest&, FrmLabo& f, DialoguesScript& d) {
                            d.saisiesAFaire = {QStringLiteral("DELTA")};
                            trouve<QAction>(f, "mnurenomlabo")->trigger();
                        }},
        EcritureRefusee{"SupprimerUnLaboratoire",
                        "CREATE TRIGGER refus BEFORE DELETE ON Labo BEGIN SELECT RAISE(ABORT, 'refus'); END", "BETA",
                        [](FenetreTest& t, FrmLabo& f, DialoguesScript& d) {
                            d.reponses = {Reponse::Oui};
                            static_cast<EcrituresRefusees&>(t).doubleCliquer(trouve<QListWidget>(f, "LstLabo"), QStringLiteral("  BETA"));
                        }},
        EcritureRefusee{"FicheDuLaboratoire",
                        "CREATE TRIGGER refus BEFORE UPDATE ON Labo BEGIN SELECT RAISE(ABORT, 'refus'); END", "ALPHA",
                        [](FenetreTest&, FrmLabo& f, DialoguesScript&) {
                            trouve<QLineEdit>(f, "TxtTel_1")->setText(QStringLiteral("0123456789"));
                            QFocusEvent e(QEvent::FocusOut);
                            QApplication::sendEvent(trouve<QLineEdit>(f, "TxtTel_1"), &e);
                        }},
        EcritureRefusee{"NombreDePassages",
                        "CREATE TRIGGER refus BEFORE UPDATE ON Passage BEGIN SELECT RAISE(ABORT, 'refus'); END", "ALPHA",
                        [](FenetreTest&, FrmLabo& f, DialoguesScript& d) {
                            d.saisiesAFaire = {QStringLiteral("6")};
                            trouve<QToolButton>(f, "CmdPassage")->click();
                        }},
        EcritureRefusee{"AjouterUnMedecin",
                        "CREATE TRIGGER refus BEFORE INSERT ON Passage BEGIN SELECT RAISE(ABORT, 'refus'); END", "ALPHA",
                        [](FenetreTest&, FrmLabo& f, DialoguesScript& d) {
                            d.saisiesAFaire = {QStringLiteral("Martin")};
                            trouve<QToolButton>(f, "menu_0")->click();
                        }}),
    [](const ::testing::TestParamInfo<EcritureRefusee>& i) { return std::string(i.param.nom); });

} // namespace calvora::test
