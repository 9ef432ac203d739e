// Every command that removes or replaces data makes a safety copy first: a new file in
// Sauvegardes/ of the data folder holding the store exactly as it was before the
// command, whatever the command does to it afterwards.
#include "LigneSqlite.h"
#include "ui/Fixture.h"

#include "Form1.h"
#include "FrmFendrel.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <sqlite3.h>

namespace calvora::test {

namespace {

// Every row of every table of a store file, the engine's numbering included: what a
// copy must hold to give the data back as it was.
QStringList contenu(const QString& fichier)
{
    QStringList r;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(fichier.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("illisible")};
    }
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& t : tables) {
        // The engine's statistics are not the practice's data: a store closed gathers
        // them for the tables it looked up.
        if (t == QLatin1String("sqlite_stat1"))
            continue;
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            r << t + QStringLiteral(" illisible");
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            r << t + QLatin1Char('|') + essai::ligneSqlite(st, sqlite3_column_count(st));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return r;
}

} // namespace

class CopiesDeSecurite : public FenetreTest {
protected:
    // Two doctors, two laboratories with their allowances, visits of two years and a
    // product; numbers with a gap (a laboratory deleted).
    void preparer()
    {
        installer({"Dupont", "Martin"});
        auto s = base(kBase);
        (void)s->supprimerLabo(s->ajouterLabo("PARTI"), "PARTI");
        for (const char* l : {"ALPHA", "BETA"}) {
            s->ajouterLabo(l);
            s->ajouterPassages({{l, "DUPONT"}, {l, "MARTIN"}});
        }
        s->fixerPassage(s->passage("BETA", "DUPONT")->value().num, "4");
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2012", "10H00"});
        s->ajouterVisite({0, "MARTIN", "BETA", "06", "03", "2012", ""});
        s->ajouterVisite({0, "DUPONT", "BETA", "05", "03", "2014", ""});
        s->ajouterProduit({0, "DUPONT", "BETA", "Paul", QDate(2014, 3, 5), "Œstrogel\n"});
    }
    // Mirade's legacy store beside the program: one laboratory, allowance and visit.
    void ancienneBase()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(chemin(kBaseAncienne).toUtf8().constData(), &db), SQLITE_OK);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TABLE Labo (c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13);"
                               "CREATE TABLE Passage (c0, c1, c2, c3, c4);"
                               "CREATE TABLE Visite (c0, c1, c2, c3, c4, c5, c6);"
                               "INSERT INTO Labo (c0, c1) VALUES ('GAMMA', 'Jean');"
                               "INSERT INTO Passage VALUES ('GAMMA', 'DUPONT', '2', NULL, NULL);"
                               "INSERT INTO Visite VALUES ('DUPONT', 'GAMMA', '07', '03', '2014', NULL, '');",
                               nullptr, nullptr, &msg),
                  SQLITE_OK)
            << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
};

// One case per command: what comes before it (the main window started or not), the
// command as the user gives it, and what shows it was carried out.
TEST_F(CopiesDeSecurite, UneCopieDeLaBaseAvantChaqueCommandeQuiRemplaceOuEfface)
{
    struct Cas {
        const char* commande;
        bool fenetre;                     // the main window started before the command
        std::function<void()> avant;      // anything more before the store is looked at
        std::function<void()> executer;   // the command
        std::function<bool()> faite;      // it was carried out
    };
    const auto dernier = [&] { return script_.messages.empty() ? QString() : script_.dernier().texte; };
    const std::vector<Cas> cas = {
        {"purge d'une année", true, {},
         [&] {
             script_.saisiesAFaire = {QStringLiteral("2012")};
             script_.reponses = {Reponse::Oui};
             controle<QAction>("mnuPurger")->trigger();
         },
         [&] { return *base()->compter("Visite") == 1; }},
        {"suppression d'un médecin", true, {},
         [&] {
             script_.reponses = {Reponse::Oui};
             doubleCliquer(controle<ListeChoix>("LstMed"), "  DUPONT");
         },
         [&] { return *base()->compter("Visite") == 1; }},
        {"suppression d'un laboratoire", true, {},
         [&] {
             choisirMedecin("DUPONT");
             script_.reponses = {Reponse::Oui};
             doubleCliquer(controle<ListeChoix>("LstLabo"), "  BETA");
         },
         [&] { return !*base()->laboParNom("BETA"); }},
        {"renommage d'un laboratoire", true, {},
         [&] {
             choisirMedecin("DUPONT");
             choisirLabo("BETA");
             script_.saisiesAFaire = {QStringLiteral("OMEGA")};
             controle<QAction>("mnurenomlabo")->trigger();
         },
         [&] { return bool(*base()->laboParNom("OMEGA")); }},
        {"changement du chemin de la base", true,
         [&] {
             QDir(dossier_->path()).mkdir("partage");
             ASSERT_TRUE(Store::creer(chemin("partage/Quarvel.mdb")));
         },
         [&] {
             script_.reponses = {Reponse::Oui, Reponse::Oui};
             script_.fichiersAChoisir = {chemin("partage/Quarvel.mdb")};
             controle<QAction>("mnuCheminBDD")->trigger();
         },
         [&] { return fichier(kFichierChemin) == chemin("partage") + "\r\n"; }},
        {"restauration d'une sauvegarde", true,
         [&] {
             ASSERT_TRUE(faireSauvegarde(dossier_->path()));
             base()->ajouterVisite({0, "MARTIN", "ALPHA", "12", "03", "2014", ""});
         },
         [&] {
             script_.fichiersAChoisir = {sauvegardes(dossier_->path()).value(0)};
             script_.reponses = {Reponse::Oui};
             controle<QAction>("mnuRestaurer")->trigger();
         },
         [&] { return *base()->compter("Visite") == 3; }},
        {"mise à jour par une nouvelle version", false, [&] { livrerBaseVide(); },
         [&] { EXPECT_TRUE(demarrer()); },
         [&] { return dernier() == QStringLiteral("Mise à jour des bases terminée.") && !QFile::exists(chemin(kBaseLivree)); }},
        {"réparation (Fendrel)", false, {},
         [&] {
             FrmFendrel fendrel(dossier_->path());
             ASSERT_TRUE(fendrel.charger());
             script_.reponses = {Reponse::Oui};
             enfant<QPushButton>(&fendrel, "CmdRepare")->click();
             EXPECT_EQ(enfant<QLabel>(&fendrel, "LblInfo")->text(), QStringLiteral("Terminé"));
         },
         [&] { return QFile::exists(chemin(kAncienneBaseFendrel)); }},
        {"import d'une base ancienne (Mirade)", false, [&] { ancienneBase(); },
         [&] {
             Form1 mirade(dossier_->path());
             mirade.show();
             // The store holds rows already: the import asks first.
             script_.reponses = {Reponse::Oui};
             enfant<QPushButton>(&mirade, "Command1")->click();
         },
         [&] { return bool(*base()->laboParNom("GAMMA")); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.commande);
        arreter();
        dossier_ = std::make_unique<QTemporaryDir>();
        script_.oublier();
        preparer();
        if (c.fenetre) {
            ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
        }
        if (c.avant)
            c.avant();
        const QStringList avant = sauvegardes(dossier_->path());
        const QStringList donnees = contenu(chemin(kBase));
        ASSERT_GT(donnees.size(), 10);
        c.executer();
        EXPECT_TRUE(c.faite()) << script_.textes().join(" | ").toStdString();
        QStringList nouvelles = sauvegardes(dossier_->path());
        for (const QString& a : avant)
            nouvelles.removeOne(a);
        EXPECT_EQ(nouvelles.size(), 1) << script_.textes().join(" | ").toStdString();
        if (nouvelles.size() != 1)
            continue;
        EXPECT_EQ(QFileInfo(nouvelles[0]).absolutePath(), QDir(chemin(kDossierSauvegardes)).absolutePath());
        EXPECT_EQ(contenu(nouvelles[0]), donnees);
    }
}

} // namespace calvora::test
