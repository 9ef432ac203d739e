#include "ui/Fixture.h"
#include "JetAbimes.h"

#include "Form1.h"
#include "regles/Telephone.h"
#include "store/RepertoireDonnees.h"
#include "store/Reparation.h"
#include "store/Sauvegardes.h"
#include "common/FichierTexte.h"
#include "store/ServeurPg.h"
#include "store/Verrou.h"

#include <QDir>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QScreen>
#include <QPushButton>
#include <sqlite3.h>
#include <QScopeGuard>
#include <functional>
#include <sys/stat.h>

namespace calvora::test {

class Mirade : public FenetreTest {
protected:
    // A legacy store: no Num column, its own column order.
    void ancienne(const char* lignes)
    {
        sqlite3* db = nullptr;
        sqlite3_open(chemin("Ostrel.mdb").toUtf8().constData(), &db);
        const std::string sql =
            std::string("CREATE TABLE Labo (c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13);"
                        "CREATE TABLE Passage (c0, c1, c2, c3, c4);"
                        "CREATE TABLE Visite (c0, c1, c2, c3, c4, c5, c6);") +
            lignes;
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
};

TEST_F(Mirade, ImportDUneBaseAncienne)
{
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    {
        auto s = base(kBase);
        EXPECT_TRUE(s->majChampLabo(s->ajouterLabo("DEJA"), ChampLabo::Tel, "01.02.03.04.05"));
    }
    ancienne("INSERT INTO Labo VALUES ('ALPHA', 'Jean', '01.23.45.67.89', 'adr', 'commune', 'url', 'id', 'mail', "
             "'06 12', 'mdp', 'notes', 'l1', 'l2', 'l3');"
             "INSERT INTO Labo VALUES ('BETA', 'Paul', 'abc', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
             "NULL, NULL);"
             "INSERT INTO Passage VALUES ('ALPHA', 'DUPONT', '4', 'x', 'y');"
             "INSERT INTO Visite VALUES ('DUPONT', 'ALPHA', '05', '03', '2014', 'perdue', '10H30');");
    Form1 f(dossier_->path());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("mise à jour bases"));
    f.show();
    // The store already holds a laboratory: the import asks first.
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(&f, "Command1")->click();
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_TRUE(script_.messages[1].texte.startsWith(QStringLiteral("Terminé !")));
    EXPECT_EQ(script_.messages[1].titre, QStringLiteral("Mirade"));
    EXPECT_FALSE(f.isVisible());

    auto s = base(kBase);
    const auto alpha = *s->laboParNom("ALPHA");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->nom, QStringLiteral("Jean"));
    EXPECT_EQ(alpha->tel, QStringLiteral("01 23 45 67 89"));
    EXPECT_EQ(alpha->telP, QStringLiteral("06 12"));  // legacy 8
    EXPECT_EQ(alpha->email, QStringLiteral("mail"));  // legacy 7 -> 5
    EXPECT_EQ(alpha->adresse, QStringLiteral("adr")); // legacy 3 -> 6
    EXPECT_EQ(alpha->communeVM, QStringLiteral("commune"));
    EXPECT_EQ(alpha->url, QStringLiteral("url"));
    EXPECT_EQ(alpha->budget, QStringLiteral("id"));
    EXPECT_EQ(alpha->mdp, QStringLiteral("mdp"));
    EXPECT_EQ(alpha->libre3, QStringLiteral("l3"));
    const auto beta = *s->laboParNom("BETA");
    EXPECT_EQ(beta->tel, QString());
    EXPECT_TRUE(beta->telP.isNull());
    EXPECT_EQ(s->laboParNom("DEJA")->value().tel, QStringLiteral("01 02 03 04 05"));
    EXPECT_EQ(s->passage("ALPHA", "DUPONT")->value().passage, QStringLiteral("4"));
    const auto v = *s->visitesJour("DUPONT", "05", "03", "2014");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].heure, QStringLiteral("10H30"));
    EXPECT_EQ(v[0].labo, QStringLiteral("ALPHA"));
}

// Run a second time, the import would add every row once more: the store is said to
// hold rows, table by table, and nothing is imported unless the user says yes (No is
// the default). Each import is preceded by a safety copy and ends saying what it wrote.
TEST_F(Mirade, UneBaseQuiContientDejaDesDonneesNEstPasDoubleeSansAccord)
{
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    ancienne("INSERT INTO Labo (c0, c1) VALUES ('ALPHA', 'Jean');"
             "INSERT INTO Labo (c0, c1) VALUES ('BETA', 'Paul');"
             "INSERT INTO Passage VALUES ('ALPHA', 'DUPONT', '4', NULL, NULL);"
             "INSERT INTO Visite VALUES ('DUPONT', 'ALPHA', '05', '03', '2014', NULL, '10H30');"
             "INSERT INTO Visite VALUES ('DUPONT', 'BETA', '06', '03', '2014', NULL, '11H00');"
             "INSERT INTO Visite VALUES ('MARTIN', 'BETA', '07', '03', '2014', NULL, '09H00');");
    const auto importer = [&] {
        Form1 f(dossier_->path());
        f.show();
        enfant<QPushButton>(&f, "Command1")->click();
        return f.isVisible();
    };
    const auto comptes = [&] {
        auto s = base(kBase);
        return QStringList{QString::number(*s->compter("Labo")), QString::number(*s->compter("Passage")),
                           QString::number(*s->compter("Visite"))};
    };

    // Into the empty store: no question, then what was written.
    EXPECT_FALSE(importer());
    ASSERT_EQ(sauvegardes(dossier_->path()).size(), 1);
    const QString copie = sauvegardes(dossier_->path())[0];
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
    EXPECT_EQ(script_.messages[0].icone, Icone::Information);
    EXPECT_EQ(script_.messages[0].titre, QStringLiteral("Mirade"));
    EXPECT_EQ(script_.messages[0].texte,
              QStringLiteral("Terminé !\n\nImporté de Ostrel.mdb dans Quarvel.mdb :\n"
                             "  Labo (laboratoires) : 2\n"
                             "  Passage (visites accordées par laboratoire et médecin) : 1\n"
                             "  Visite (rendez-vous) : 3\n\n"
                             "La base telle qu'elle était avant l'importation est gardée dans la copie de sécurité :\n") +
                  QDir::toNativeSeparators(copie));
    EXPECT_EQ(comptes(), (QStringList{"2", "1", "3"}));
    {
        const auto avant = Store::ouvrir(copie);
        ASSERT_TRUE(avant);
        EXPECT_EQ(*avant->compter("Labo"), 0);
    }

    // A second time: the question names what is there, No by default; No leaves
    // everything as it was, no copy made, the window open.
    const QString question = QStringLiteral(
        "La base Quarvel.mdb contient déjà des données :\n"
        "  Labo (laboratoires) : 2\n"
        "  Passage (visites accordées par laboratoire et médecin) : 1\n"
        "  Visite (rendez-vous) : 3\n"
        "  Produit (produits présentés) : 0\n\n"
        "L'importation y ajoute toutes les lignes de Ostrel.mdb : si elle a déjà été faite, tout serait en double.\n\n"
        "Importer quand même ?");
    script_.oublier();
    script_.reponses = {Reponse::Non};
    EXPECT_TRUE(importer());
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
    EXPECT_EQ(script_.messages[0].texte, question);
    EXPECT_EQ(script_.messages[0].boutons, Boutons::OuiNon);
    EXPECT_EQ(script_.messages[0].defaut, Reponse::Non);
    EXPECT_EQ(script_.messages[0].titre, QStringLiteral("Mirade"));
    EXPECT_EQ(comptes(), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(sauvegardes(dossier_->path()).size(), 1);

    // Yes: the rows are added, after a copy of the store as it was.
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    EXPECT_FALSE(importer());
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_EQ(script_.messages[0].texte, question);
    EXPECT_TRUE(script_.messages[1].texte.startsWith(QStringLiteral("Terminé !\n\nImporté de Ostrel.mdb dans "
                                                                    "Quarvel.mdb :\n  Labo (laboratoires) : 2\n")));
    EXPECT_EQ(comptes(), (QStringList{"4", "2", "6"}));
    ASSERT_EQ(sauvegardes(dossier_->path()).size(), 2);
    const auto avant = Store::ouvrir(sauvegardes(dossier_->path())[0]);
    ASSERT_TRUE(avant);
    EXPECT_EQ(*avant->compter("Labo"), 2);
}

TEST_F(Mirade, SansBaseAncienneRienNeChange)
{
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    Form1 f(dossier_->path());
    f.show();
    enfant<QPushButton>(&f, "Command1")->click();
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.contains("Ostrel.mdb"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(*base(kBase)->compter("Labo"), 0);
}

namespace {
// Rows of expected.tsv for one file and table, each a list of values.
std::vector<QStringList> attendues(const char* fichier, const char* table)
{
    std::vector<QStringList> r;
    QFile f(QStringLiteral(CALVORA_DONNEES_JET "/expected.tsv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString prefixe = QString::fromUtf8(fichier) + QLatin1Char('\t') + QString::fromUtf8(table) + QLatin1Char('\t');
    for (const QByteArray& l : f.readAll().split('\n'))
        if (QString::fromUtf8(l).startsWith(prefixe))
            r.push_back(QString::fromUtf8(l).mid(prefixe.size()).split(QLatin1Char('\t')));
    return r;
}
} // namespace

// The genuine legacy Jet store goes through the mapping of positions, every value as
// written, accents, œ, € and line ends included, the telephones in pairs of digits.
TEST_F(Mirade, ImportDUneBaseAccessGenuine)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/Ostrel.mdb"), chemin("Ostrel.mdb")));
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    Form1 f(dossier_->path());
    f.show();
    enfant<QPushButton>(&f, "Command1")->click();
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("Terminé !"))) << script_.textes().join("|").toStdString();
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("  Labo (laboratoires) : 12\n")));
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("  Visite (rendez-vous) : 36\n")));

    const auto telephone = [](const QString& t) { return t == QLatin1String("\\N") ? t : formaterTelephone(t); };
    QStringList labos;
    for (const QStringList& v : attendues("Ostrel.mdb", "Labo")) {
        const int vers[14] = {0, 1, 2, 8, 7, 3, 4, 5, 6, 9, 10, 11, 12, 13}; // current position - 1 -> legacy
        QStringList l;
        for (int p : vers)
            l << v.value(p);
        l[2] = telephone(l[2]);
        l[3] = telephone(l[3]);
        labos << l.join(QLatin1Char('\t'));
    }
    EXPECT_EQ(labos.size(), 12);
    EXPECT_EQ(lignesBrutes(kBase, "Labo", 1, 14), labos);
    QStringList passages, visites;
    for (const QStringList& v : attendues("Ostrel.mdb", "Passage"))
        passages << v.join(QLatin1Char('\t'));
    for (const QStringList& v : attendues("Ostrel.mdb", "Visite"))
        visites << (v.mid(0, 5) + QStringList{v.value(6)}).join(QLatin1Char('\t'));
    EXPECT_EQ(lignesBrutes(kBase, "Passage", 1, 5), passages);
    EXPECT_EQ(visites.size(), 36);
    EXPECT_EQ(lignesBrutes(kBase, "Visite", 1, 6), visites);
}

// The old store elsewhere than beside the store it goes into (an installed Mirade works
// on the user's data folder): the user chooses it, and it is imported from there.
TEST_F(Mirade, AncienneBaseChoisieAilleurs)
{
    ASSERT_TRUE(QDir(dossier_->path()).mkpath("cle USB"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/Ostrel.mdb"), chemin("cle USB/Ostrel.mdb")));
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    script_.fichiersAChoisir = {chemin("cle USB/Ostrel.mdb")};
    Form1 f(dossier_->path());
    f.show();
    enfant<QPushButton>(&f, "Command1")->click();
    ASSERT_EQ(script_.titresChoix.size(), 1);
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join("|").toStdString();
    EXPECT_TRUE(script_.messages[0].texte.startsWith(
        QStringLiteral("Terminé !\n\nImporté de %1 dans Quarvel.mdb").arg(chemin("cle USB/Ostrel.mdb"))))
        << script_.messages[0].texte.toStdString();
    EXPECT_EQ(*base(kBase)->compter("Labo"), 12);
    EXPECT_EQ(*base(kBase)->compter("Visite"), 36);
}

// A legacy Access store cut short or damaged so that its reading loops: nothing is
// imported and the tool says so, never "Terminé !".
TEST_F(Mirade, BaseAccessAbimeeRienNEstImporte)
{
    const LimiteLecteurJet limite;
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    for (const auto& abime : jetsAbimes("Ostrel.mdb")) {
        SCOPED_TRACE(abime.cas);
        {
            QFile f(chemin("Ostrel.mdb"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(abime.octets);
        }
        script_.oublier();
        Form1 f(dossier_->path());
        f.show();
        enfant<QPushButton>(&f, "Command1")->click();
        ASSERT_FALSE(script_.messages.empty());
        EXPECT_EQ(script_.dernier().icone, Icone::Critique) << script_.textes().join("|").toStdString();
        EXPECT_TRUE(script_.dernier().texte.contains(
            QStringLiteral("Aucune donnée n'a été importée : la base Quarvel.mdb n'a pas été modifiée.")));
        EXPECT_TRUE(script_.dernier().texte.contains(chemin("Ostrel.mdb"))) << script_.dernier().texte.toStdString();
        for (const char* table : {"Labo", "Visite", "Passage"})
            EXPECT_EQ(*base()->compter(table), 0) << table;
        // A refused import wrote nothing: it keeps no copy, and pushes none out.
        EXPECT_TRUE(sauvegardes(dossier_->path()).isEmpty());
    }
}

// A legacy store that fails half-way (its Visite table is missing): the laboratories
// and allowances already copied are undone, Quarvel.mdb is as it was.
TEST_F(Mirade, EchecEnCoursDeRouteToutEstDefait)
{
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    base()->ajouterLabo("DEJA LA");
    sqlite3* db = nullptr;
    sqlite3_open(chemin("Ostrel.mdb").toUtf8().constData(), &db);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Labo (c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13);"
                           "CREATE TABLE Passage (c0, c1, c2, c3, c4);"
                           "INSERT INTO Labo (c0, c2) VALUES ('ALPHA', '01.02.03.04.05');"
                           "INSERT INTO Passage VALUES ('ALPHA', 'DUPONT', '3', NULL, NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Form1 f(dossier_->path());
    f.show();
    enfant<QPushButton>(&f, "Command1")->click();
    // A store without its visits table is not the older layout: said before anything
    // is asked or copied.
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("n'a pas été modifiée")));
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("il n'a pas de table Visite")));
    EXPECT_TRUE(sauvegardes(dossier_->path()).isEmpty());
    auto s = base();
    EXPECT_EQ(*s->compter("Labo"), 1);
    EXPECT_EQ(*s->compter("Passage"), 0);
    EXPECT_TRUE(*s->laboParNom("DEJA LA"));
}

// Files offered as the older program's store that are not one: the practice's own
// store (which the chooser offers), an older program's Access Quarvel.mdb, another
// program's file with tables of the same names. Each would be imported by position
// (laboratories named "1"…"15", visits whose doctor is a laboratory): each is refused,
// saying what the file is, nothing imported and no safety copy made.
TEST_F(Mirade, UnFichierQuiNEstPasUneAncienneBaseEstRefuse)
{
    const auto sql = [](const QString& fichier, const char* texte) {
        sqlite3* db = nullptr;
        sqlite3_open(fichier.toUtf8().constData(), &db);
        EXPECT_EQ(sqlite3_exec(db, texte, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    struct Cas {
        const char* quoi;
        std::function<void(const QString&)> faire;
        const char* dit;
        // An Access file is looked at once written out, after the question about the
        // rows the store already holds.
        bool question = false;
    };
    const std::vector<Cas> cas = {
        {"la base du cabinet",
         [](const QString& f) {
             ASSERT_TRUE(Store::creer(f));
             auto s = Store::ouvrir(f);
             for (int i = 1; i <= 15; ++i)
                 s->ajouterLabo(QStringLiteral("LABO %1").arg(i));
             s->ajouterVisite({0, "DUPONT", "LABO 1", "05", "03", "2014", "10H30"});
         },
         "ce fichier est une base de Calvora"},
        {"une base Access d'un ancien programme, à la disposition actuelle",
         [](const QString& f) { ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"), f)); },
         "ce fichier est une base de Calvora", true},
        {"les tables d'un autre programme",
         [&](const QString& f) {
             sql(f, "CREATE TABLE Labo (Num INTEGER PRIMARY KEY, Societe, Contact);"
                    "CREATE TABLE Visite (Num INTEGER PRIMARY KEY, Quand);"
                    "CREATE TABLE Passage (Num INTEGER PRIMARY KEY, Nombre);"
                    "INSERT INTO Labo VALUES (1, 'X', 'Y');");
         },
         "n'est pas une ancienne base de rendez-vous (Ostrel.mdb) : sa table Labo a 3 colonnes"},
        {"des tables aux bons noms mais d'autres colonnes",
         [&](const QString& f) {
             sql(f, "CREATE TABLE Labo (a, b, c);"
                    "CREATE TABLE Passage (a, b, c, d, e);"
                    "CREATE TABLE Visite (a, b, c, d, e, f, g);"
                    "INSERT INTO Labo VALUES ('X', 'Y', 'Z');");
         },
         "n'est pas une ancienne base de rendez-vous (Ostrel.mdb) : sa table Labo a 3 colonnes"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        for (const QString& f : QDir(dossier_->path()).entryList(QDir::Files))
            QFile::remove(chemin(f));
        QDir(chemin(kDossierSauvegardes)).removeRecursively();
        ASSERT_TRUE(Store::creer(chemin(kBase)));
        base()->ajouterLabo("DEJA LA");
        c.faire(chemin("Ostrel.mdb"));
        script_.oublier();
        if (c.question)
            script_.reponses = {Reponse::Oui};
        Form1 f(dossier_->path());
        f.show();
        enfant<QPushButton>(&f, "Command1")->click();
        ASSERT_EQ(script_.messages.size(), c.question ? 2u : 1u) << script_.textes().join(" | ").toStdString();
        const Message& m = script_.dernier();
        EXPECT_EQ(m.icone, Icone::Critique);
        EXPECT_TRUE(m.texte.contains(QString::fromUtf8(c.dit))) << m.texte.toStdString();
        EXPECT_TRUE(m.texte.contains(QStringLiteral("Aucune donnée n'a été importée"))) << m.texte.toStdString();
        EXPECT_TRUE(f.isVisible());
        auto s = base();
        EXPECT_EQ(*s->compter("Labo"), 1);
        EXPECT_EQ(*s->compter("Visite"), 0);
        EXPECT_EQ(*s->compter("Passage"), 0);
        EXPECT_TRUE(sauvegardes(dossier_->path()).isEmpty());
    }
}

// The import holds its share of the store, as every workstation's Calvora does, from
// before its question to its last row: a repair started while the question is open is
// refused (before, it replaced the store under the import, whose rows ended in the kept
// ancien_Quarvel.mdb); and while a repair, a restore or a data copy holds the store
// alone, the import is refused, nothing written and no copy made.
TEST_F(Mirade, ImportEtReparationNeSeCroisentPas)
{
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    base()->ajouterLabo("DEJA LA");
    ancienne("INSERT INTO Labo (c0, c1) VALUES ('ALPHA', 'Jean');"
             "INSERT INTO Visite VALUES ('DUPONT', 'ALPHA', '05', '03', '2014', NULL, '10H30');");
    int reparation = -1;
    script_.pendantMessage = [&](const Message& m) {
        if (m.boutons != Boutons::OuiNon)
            return;
        QProcess fendrel;
        fendrel.start(QStringLiteral(CALVORA_INTERROMPRE), {QStringLiteral("compacter"), dossier_->path()});
        ASSERT_TRUE(fendrel.waitForFinished(30000));
        reparation = fendrel.exitCode();
    };
    script_.reponses = {Reponse::Oui};
    {
        Form1 f(dossier_->path());
        f.show();
        enfant<QPushButton>(&f, "Command1")->click();
    }
    script_.pendantMessage = nullptr;
    EXPECT_EQ(reparation, 1);
    EXPECT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("Terminé !"))) << script_.dernier().texte.toStdString();
    EXPECT_FALSE(QFileInfo::exists(chemin(kAncienneBaseFendrel)));
    EXPECT_EQ(*base()->compter("Labo"), 2);
    EXPECT_EQ(*base()->compter("Visite"), 1);
    // The tool let go of its share at the end: a repair may run now.
    EXPECT_TRUE(autrePosteSeul(dossier_->path())->state() == QProcess::Running);

    const qsizetype copies = sauvegardes(dossier_->path()).size();
    const auto seul = autrePosteSeul(dossier_->path());
    ASSERT_EQ(seul->state(), QProcess::Running);
    script_.oublier();
    Form1 f(dossier_->path());
    f.show();
    enfant<QPushButton>(&f, "Command1")->click();
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("sur ce poste ou sur un autre")));
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("Aucune donnée n'a été importée")));
    seul->kill();
    seul->waitForFinished();
    EXPECT_EQ(*base()->compter("Labo"), 2);
    EXPECT_EQ(sauvegardes(dossier_->path()).size(), copies);
}

// Run with the usual umask 022, the tool makes its files as Calvora does: the safety
// copy (the laboratories' web passwords are in it), its folder and the lock file for
// the owner alone; a folder shared by its group gives that group its share.
TEST_F(Mirade, SesFichiersSontPourLeProprietaireSeul)
{
    const mode_t avant = ::umask(022);
    const auto remettre = qScopeGuard([&] { ::umask(avant); });
    for (const bool partage : {false, true}) {
        SCOPED_TRACE(partage ? "dossier partagé par son groupe" : "dossier de l'utilisateur");
        const QString d = chemin(partage ? "partage" : "perso");
        ASSERT_TRUE(QDir().mkpath(d));
        ::chmod(QFile::encodeName(d).constData(), partage ? 02770 : 0700);
        ::umask(022);
        ASSERT_TRUE(Store::creer(cheminDans(d, kBase)));
        sqlite3* db = nullptr;
        sqlite3_open(cheminDans(d, "Ostrel.mdb").toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE Labo (c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13);"
                     "CREATE TABLE Passage (c0, c1, c2, c3, c4);"
                     "CREATE TABLE Visite (c0, c1, c2, c3, c4, c5, c6);"
                     "INSERT INTO Labo (c0, c10) VALUES ('ALPHA', 'secret');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        script_.oublier();
        Form1 f(d);
        f.show();
        enfant<QPushButton>(&f, "Command1")->click();
        ASSERT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("Terminé !"))) << script_.dernier().texte.toStdString();
        const auto mode = [](const QString& chemin) {
            struct stat st {};
            ::stat(QFile::encodeName(chemin).constData(), &st);
            return st.st_mode & 0777;
        };
        const QStringList copies = sauvegardes(d);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(mode(cheminDans(d, kDossierSauvegardes)), partage ? 0770u : 0700u);
        EXPECT_EQ(mode(copies[0]), partage ? 0660u : 0600u);
        EXPECT_EQ(mode(cheminDans(d, kFichierVerrou)), partage ? 0660u : 0600u);
    }
}

// Imported into a store another workstation is writing to (its write lock held a
// moment, readers shut out): the import waits for that commit, as every workstation
// does, instead of failing at once on "database is locked"; both workstations' rows are
// kept.
TEST_F(Mirade, ImportPendantLEcritureDUnAutrePoste)
{
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    ancienne("INSERT INTO Labo (c0, c1) VALUES ('ALPHA', 'Jean');"
             "INSERT INTO Visite VALUES ('DUPONT', 'ALPHA', '05', '03', '2014', NULL, '10H30');");
    QProcess poste;
    poste.start(QStringLiteral(CALVORA_INTERROMPRE), {QStringLiteral("ecrire"), chemin(kBase), QStringLiteral("800")});
    ASSERT_TRUE(poste.waitForStarted());
    while (!poste.readAllStandardOutput().contains("pret") && poste.state() == QProcess::Running)
        poste.waitForReadyRead(5000);
    ASSERT_EQ(poste.state(), QProcess::Running) << poste.readAllStandardError().toStdString();
    Form1 f(dossier_->path());
    f.show();
    // The other workstation's laboratory is in the store once it has committed.
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(&f, "Command1")->click();
    ASSERT_FALSE(script_.messages.empty());
    EXPECT_TRUE(script_.messages.back().texte.startsWith(QStringLiteral("Terminé !")))
        << script_.textes().join(" | ").toStdString();
    ASSERT_TRUE(poste.waitForFinished(30000));
    EXPECT_EQ(poste.exitCode(), 0) << poste.readAllStandardError().toStdString();
    auto s = base();
    EXPECT_EQ(*s->compter("Labo"), 2);
    EXPECT_TRUE(*s->laboParNom("AUTRE POSTE"));
    EXPECT_EQ(s->visitesJour("DUPONT", "05", "03", "2014")->size(), 1u);
}

// A practice whose book is on a server (Serveur.cfg in the folder) does not use the
// Quarvel.mdb beside it: importing there would reach no workstation. The tool names the
// server and says how to bring the older store to it; nothing is written.
TEST_F(Mirade, SurUnCabinetEnServeurNommeLeServeur)
{
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    ancienne("INSERT INTO Labo (c0, c1) VALUES ('ALPHA', 'Jean');");
    ASSERT_TRUE(ecrireLignes(chemin(kFichierServeur), {"host=serveur.cabinet dbname=calvora user=secretaire"}));
    Form1 f(dossier_->path());
    f.show();
    enfant<QPushButton>(&f, "Command1")->click();
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("est sur un serveur (host=serveur.cabinet "
                                                                  "dbname=calvora user=secretaire, nommé dans "
                                                                  "Serveur.cfg)")))
        << script_.messages[0].texte.toStdString();
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("Mirade --vers-serveur")));
    EXPECT_EQ(*base()->compter("Labo"), 0);
    EXPECT_TRUE(sauvegardes(dossier_->path()).isEmpty());
}

// Without the store that receives the data, the tool says which file is missing and
// what to do, and never that a store it could not find "was not changed".
TEST_F(Mirade, BaseAbsenteDitQuoiFaire)
{
    const struct {
        const char* cas;
        bool livree;
        const char* conseil;
    } cas[] = {
        {"installation neuve", true, "Démarrez Calvora une première fois"},
        {"aucune base", false, "Copiez dans ce dossier la base Quarvel.mdb"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        QFile::remove(chemin(kBaseLivree));
        if (!QFile::exists(chemin("Ostrel.mdb")))
            ancienne("");
        if (c.livree) {
            ASSERT_TRUE(Store::creer(chemin(kBaseLivree)));
        }
        script_.oublier();
        Form1 f(dossier_->path());
        f.show();
        enfant<QPushButton>(&f, "Command1")->click();
        ASSERT_EQ(script_.messages.size(), 1u);
        const QString t = script_.messages[0].texte;
        EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
        EXPECT_TRUE(t.contains(QStringLiteral("La base Quarvel.mdb qui doit recevoir les données est introuvable")))
            << t.toStdString();
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.conseil))) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("n'a pas été modifiée")));
        EXPECT_FALSE(QFile::exists(chemin(kBase)));
    }
}

} // namespace calvora::test

namespace calvora::test {

// The window is wide enough for its caption whole, not only for its one button.
// The window, and so the messages centred on it, in the middle of the screen, not in
// its top-left corner.
TEST_F(Mirade, FenetreAuMilieuDeLEcran)
{
    Form1 f(dossier_->path());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QRect ecran = f.screen()->availableGeometry();
    EXPECT_LE((f.frameGeometry().center() - ecran.center()).manhattanLength(), 40)
        << f.frameGeometry().x() << "," << f.frameGeometry().y();
}

TEST_F(Mirade, TitreEntier)
{
    Form1 f(dossier_->path());
    f.show();
    QFont gras = f.font();
    gras.setBold(true);
    EXPECT_GE(f.width(), QFontMetrics(gras).horizontalAdvance(f.windowTitle()) + 120);
}

} // namespace calvora::test
