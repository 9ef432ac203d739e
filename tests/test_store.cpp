#include "ImpressionQt.h"
#include "Moteurs.h"
#include "store/MiseAJour.h"
#include "store/Store.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sqlite3.h>
#include <libpq-fe.h>
#include <functional>
#include <atomic>
#include <chrono>
#include <thread>

using namespace calvora;

namespace {

// The store on each engine.
class StoreTest : public essai::SurLesDeuxMoteurs {
};

// What only a store file has: its layout as SQLite tools see it.
class StoreFichier : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Store::creer(d.filePath("Quarvel.mdb")));
        s = Store::ouvrir(d.filePath("Quarvel.mdb"));
        ASSERT_TRUE(s);
    }
    QTemporaryDir d;
    std::unique_ptr<Store> s;
};

QStringList colonnes(const QString& base, const char* table)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(base.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA table_info(") + table + ")").c_str(), -1, &st, nullptr);
    QStringList r;
    while (sqlite3_step(st) == SQLITE_ROW)
        r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

QStringList colonnesServeur(const QString& connexion, const char* table)
{
    return essai::GrappePg::executer(connexion, QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                               "WHERE table_name = '%1' ORDER BY ordinal_position")
                                                    .arg(QLatin1String(table)));
}

} // namespace

CALVORA_SUR_LES_DEUX_MOTEURS(StoreTest);

TEST_P(StoreTest, TablesEtPositionsDesColonnes)
{
    // The layout's columns in their positions; in the store file, the name keys only
    // after them (the server compares the names themselves).
    const auto colonnesDe = [&](const char* table) {
        if (!serveur())
            return colonnes(ou, table);
        return colonnesServeur(ou, table);
    };
    const auto sansCles = [&](QStringList l) {
        if (serveur())
            l.removeIf([](const QString& c) { return c.endsWith(QLatin1String("Cle")); });
        return l;
    };
    EXPECT_EQ(colonnesDe("Labo"), sansCles(QStringList{"Num", "Labo", "Nom", "Tel", "TelP", "Email", "Adresse", "CommuneVM",
                                                "Url", "Budget", "Mdp", "Laboratoire", "Libre1", "Libre2", "Libre3",
                                                "LaboCle", "NomCle"}));
    EXPECT_EQ(colonnesDe("Visite"),
              sansCles({"Num", "Medecin", "Labo", "Jour", "Mois", "An", "Heure", "MedecinCle", "LaboCle"}));
    EXPECT_EQ(colonnesDe("Passage"),
              sansCles({"Num", "Labo", "Medecin", "Passage", "Libre1", "Libre2", "LaboCle", "MedecinCle"}));
    EXPECT_EQ(colonnesDe("Produit"),
              sansCles({"Num", "Medecin", "Labo", "Delegue", "Date", "Produit", "MedecinCle", "LaboCle", "DelegueCle"}));
    // A store file keeps the year's visits counted by month; a server counts them as it reads.
    QStringList tables{"APublier", "Journal", "Labo", "Modification", "Passage", "Produit", "PublicationEtat",
                       "Publiee", "Reglage", "Visite"};
    if (!serveur())
        tables << "VisiteMois";
    EXPECT_EQ(*s->tables(), tables);
    EXPECT_EQ(*s->compter("Labo"), 0);
    EXPECT_TRUE(s->labos()->empty());
}

// What another workstation wrote to the visits is noticed, once; what this one wrote is
// not.
TEST_P(StoreTest, LesEcrituresDUnAutrePosteSontRemarquees)
{
    QString erreur;
    auto autre = serveur() ? Store::ouvrirServeur(ou, &erreur) : Store::ouvrir(ou, &erreur);
    ASSERT_TRUE(autre) << erreur.toStdString();
    // The server tells its listeners a moment after the commit.
    const auto remarquee = [&](int fois = 100) {
        for (int i = 0; i < fois; ++i) {
            if (s->modifieeAilleurs())
                return true;
            if (!serveur())
                return false;
            QThread::msleep(10);
        }
        return false;
    };
    EXPECT_FALSE(s->modifieeAilleurs()); // the first look takes note
    const LigneVisite v{0, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("05"),
                        QStringLiteral("03"), QStringLiteral("2014"), QString()};
    const qint64 num = autre->ajouterVisite(v);
    EXPECT_TRUE(remarquee());
    EXPECT_FALSE(s->modifieeAilleurs());
    s->ajouterVisite(v);
    EXPECT_FALSE(remarquee(20));
    autre->supprimerVisiteNum(num, QStringLiteral("ALPHA"), QStringLiteral("DUPONT"));
    EXPECT_TRUE(remarquee());
}

TEST_P(StoreTest, NouveauLaboPorteSonNumeroDansLeNomDuDelegue)
{
    const qint64 a = s->ajouterLabo("ALPHA");
    const qint64 b = s->ajouterLabo("BETA");
    ASSERT_GT(a, 0);
    EXPECT_EQ(s->laboParNom("BETA")->value().nom, QStringLiteral("Nom_Labo_%1").arg(b));
    EXPECT_NE(a, b);
    ASSERT_TRUE(s->majChampLabo(a, ChampLabo::Mdp, "secret"));
    ASSERT_TRUE(s->majChampLabo(a, ChampLabo::Laboratoire, "ligne 1\nligne 2"));
    const auto l = *s->laboParNom("ALPHA");
    EXPECT_EQ(l->mdp, QStringLiteral("secret"));
    EXPECT_EQ(l->laboratoire, QStringLiteral("ligne 1\nligne 2"));
    EXPECT_TRUE(l->tel.isNull());
    // The representatives' names alone, in the laboratories' order, as their cards hold them.
    ASSERT_TRUE(s->majChampLabo(b, ChampLabo::Nom, " Émile Durand "));
    EXPECT_EQ(*s->nomsDelegues(), (QStringList{QStringLiteral("Nom_Labo_%1").arg(a), QStringLiteral(" Émile Durand ")}));
}

TEST_P(StoreTest, EgaliteSansCasseAccentsCompris)
{
    s->ajouterLabo("ÉCLAIR PHARMA");
    s->ajouterLabo("eclair pharma");
    ASSERT_TRUE(*s->laboParNom("éclair pharma"));
    EXPECT_EQ(s->laboParNom("éclair pharma")->value().labo, QStringLiteral("ÉCLAIR PHARMA"));
    EXPECT_EQ(s->laboParNom("ECLAIR PHARMA")->value().labo, QStringLiteral("eclair pharma"));
    s->ajouterPassages({{"ÉCLAIR PHARMA", "HÉLÈNE"}});
    EXPECT_TRUE(*s->passage("éclair pharma", "hélène"));
    EXPECT_FALSE(*s->passage("éclair pharma", "helene"));
}

TEST_P(StoreTest, GuillemetsEtJokersSontDuTexte)
{
    const char* noms[] = {"L\"OREAL", "O'NEIL", "100% SANTE", "A_B", "A*B", "\" OR 1=1 --"};
    for (const char* n : noms)
        ASSERT_GT(s->ajouterLabo(QString::fromUtf8(n)), 0) << n;
    for (const char* n : noms) {
        const auto l = *s->laboParNom(QString::fromUtf8(n));
        ASSERT_TRUE(l) << n;
        EXPECT_EQ(l->labo, QString::fromUtf8(n));
    }
    EXPECT_FALSE(*s->laboParNom("A%B"));
    EXPECT_FALSE(*s->laboParNom("AXB"));
    EXPECT_EQ(s->labos()->size(), std::size(noms));
}

TEST_P(StoreTest, RechercheDeProduitsContient)
{
    const auto produit = [&](const char* texte, const char* medecin) {
        LigneProduit p;
        p.medecin = QString::fromUtf8(medecin);
        p.labo = "ALPHA";
        p.delegue = "JEAN";
        p.date = QDate(2014, 3, 5);
        p.produit = QString::fromUtf8(texte);
        ASSERT_GT(s->ajouterProduit(p), 0);
    };
    produit("Éfferalgan\nDoliprane\n", "DUPONT");
    produit("Aspirine 100%\n", "DUPONT");
    produit("A_B\n", "DUPONT");
    produit("Éfferalgan\n", "MARTIN");
    EXPECT_EQ(s->chercherProduits("éfferal", "dupont")->size(), 1u) << s->derniereErreur().toStdString();
    EXPECT_EQ(s->chercherProduits("LIPRA", "DUPONT")->size(), 1u);
    // Plain ASCII rows are searched without folding: letter case still ignored, and an
    // accented pattern is never found in them.
    EXPECT_EQ(s->chercherProduits("aSPIRINE 1", "DUPONT")->size(), 1u);
    EXPECT_EQ(s->chercherProduits("É", "DUPONT")->size(), 1u);
    EXPECT_EQ(s->chercherProduits("0%", "DUPONT")->size(), 1u);
    EXPECT_EQ(s->chercherProduits("%", "DUPONT")->size(), 1u);
    EXPECT_EQ(s->chercherProduits("_", "DUPONT")->size(), 1u);
    EXPECT_EQ(s->chercherProduits("*", "DUPONT")->size(), 0u);
    EXPECT_EQ(s->chercherProduits("", "DUPONT")->size(), 3u);
    // Folded the same way in a plain-ASCII row and in one that is not.
    EXPECT_EQ(s->chercherProduits("ASPIRINE 100%", "DUPONT")->size(), 1u);
    EXPECT_EQ(s->chercherProduits("b\nZ", "DUPONT")->size(), 0u);
    EXPECT_EQ(s->chercherProduits("algan\ndoli", "DUPONT")->size(), 1u);
    EXPECT_EQ(s->chercherProduits("ÉFFERALGAN\nDOLIPRANE\n", "DUPONT")->size(), 1u);
    EXPECT_EQ(s->chercherProduits("Œ", "DUPONT")->size(), 0u);
    // The Kelvin sign folds to a plain k; a list longer than an index entry is searched too.
    produit("Vitamine \u212A\n", "LEROY");
    QString longue;
    for (int i = 0; i < 300; ++i)
        longue += QStringLiteral("Médicament %1\n").arg(i);
    produit(longue.toUtf8().constData(), "LEROY");
    EXPECT_EQ(s->chercherProduits("vitamine k", "LEROY")->size(), 1u);
    // The file's fold also makes a plain s of the long s, which ICU's lower case keeps.
    produit("Po\u017Fologie\n", "LEROY");
    EXPECT_EQ(s->chercherProduits("POSOLOGIE", "LEROY")->size(), serveur() ? 0u : 1u);
    // And ICU's lower case makes an i and a combining dot of the dotted capital I.
    produit("V\u0130TAMINE\n", "MOREL");
    EXPECT_EQ(s->chercherProduits("vi", "MOREL")->size(), serveur() ? 1u : 0u);
    EXPECT_EQ(s->chercherProduits("MÉDICAMENT 299", "LEROY")->size(), 1u);
    EXPECT_EQ(s->chercherProduits("", "LEROY")->size(), 3u);
    EXPECT_EQ(s->produits()->front().date, QDate(2014, 3, 5));
}

// The search skips folding the rows that cannot hold the pattern: it must find exactly
// what folding every row finds (Qt's fold on a file, ICU's ILIKE on a server), whatever
// the mix of ASCII, accents, ligatures and the letters whose fold is ASCII.
TEST_P(StoreTest, RechercheDeProduitsCommeLePliageDeChaqueLigne)
{
    const QStringList textes = {
        "Doliprane 1000 mg\n",        "DOLIPRANE comprimé\n", "Éfferalgan\nœstrogel\n", "Vitamine \u212A\n",
        "V\u0130TAMINE\n",            "Po\u017Fologie\n",     "STRAẞE\n",              "café crème 50%\n",
        "a_b\\c\n",                  "ÇA\n",                  "\u00C5ngström\n",       "kiwi\n",
        "ﬁbre\n",                     "x",
    };
    const QStringList motifs = {"doli", "DOLIPRANE C", "comprimé", "PRIMÉ", "éfferal", "Œstro", "gan\nœ", "k",
                                "vitamine k", "vi", "\u0130", "sol", "ſ", "ße", "crème 5", "50%", "_b\\",
                                "%", "ç", "å", "ÅNG", "kiwi", "fi", "ﬁ", "", "zz", "é"};
    std::map<qint64, QString> lignes;
    for (const QString& t : textes) {
        LigneProduit p;
        p.medecin = "TABLE";
        p.labo = "ALPHA";
        p.delegue = "JEAN";
        p.date = QDate(2014, 3, 5);
        p.produit = t;
        const qint64 n = s->ajouterProduit(p);
        ASSERT_GT(n, 0);
        lignes[n] = t;
    }
    for (const QString& m : motifs) {
        std::set<qint64> trouves, attendus;
        for (const LigneProduit& p : *s->chercherProduits(m, "TABLE"))
            trouves.insert(p.num);
        if (!serveur()) {
            for (const auto& [n, t] : lignes)
                if (plier(t).contains(plier(m)))
                    attendus.insert(n);
        } else {
            QString litteral = m;
            litteral.replace('\'', "''").replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
            for (const QString& n : essai::GrappePg::executer(
                     ou, QStringLiteral("SELECT \"Num\" FROM \"Produit\" WHERE \"Medecin\" = 'TABLE' AND "
                                        "\"Produit\" COLLATE \"und-x-icu\" ILIKE ('%%1%') COLLATE \"und-x-icu\"")
                             .arg(litteral)))
                attendus.insert(n.toLongLong());
        }
        EXPECT_EQ(trouves, attendus) << m.toStdString();
    }
}

TEST_P(StoreTest, RenommerEtSupprimerUnLaboGardentLesProduits)
{
    const qint64 alpha = s->ajouterLabo("ALPHA");
    s->ajouterPassages({{"ALPHA", "DUPONT"}, {"ALPHA", "MARTIN"}});
    s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", ""});
    LigneProduit p{0, "DUPONT", "ALPHA", "Nom_Labo_1", QDate(2014, 3, 5), "X\n"};
    s->ajouterProduit(p);
    ASSERT_TRUE(s->renommerLabo(alpha, "alpha", "OMEGA"));
    EXPECT_TRUE(*s->laboParNom("OMEGA"));
    EXPECT_EQ(s->visitesLaboMedecin("OMEGA", "DUPONT")->size(), 1u);
    EXPECT_TRUE(*s->passage("OMEGA", "MARTIN"));
    EXPECT_EQ(s->produits()->front().labo, QStringLiteral("ALPHA"));
    ASSERT_TRUE(s->supprimerLabo(alpha, "OMEGA"));
    EXPECT_EQ(*s->compter("Labo"), 0);
    EXPECT_EQ(*s->compter("Visite"), 0);
    EXPECT_EQ(*s->compter("Passage"), 0);
    EXPECT_EQ(*s->compter("Produit"), 1);
}

TEST_P(StoreTest, VisitesParMoisJourEtSuppressionDUneSeule)
{
    s->ajouterVisite({0, "DUPONT", "ALPHA", "01", "03", "2014", "09H00"});
    s->ajouterVisite({0, "DUPONT", "ALPHA", "01", "03", "2014", ""});
    s->ajouterVisite({0, "DUPONT", "BETA", "17", "03", "2014", ""});
    s->ajouterVisite({0, "MARTIN", "ALPHA", "01", "03", "2014", ""});
    s->ajouterVisite({0, "DUPONT", "ALPHA", "01", "03", "2015", ""});
    EXPECT_EQ(s->visitesMois("dupont", "2014", "03")->size(), 3u);
    EXPECT_EQ(s->visitesJour("DUPONT", "01", "03", "2014")->size(), 2u);
    EXPECT_EQ(*s->compterVisitesLaboMedecinAn("ALPHA", "DUPONT", "2014"), 2);
    ASSERT_TRUE(s->supprimerVisite("01", "03", "2014", "ALPHA", "DUPONT"));
    const auto reste = *s->visitesJour("DUPONT", "01", "03", "2014");
    ASSERT_EQ(reste.size(), 1u);
    EXPECT_EQ(reste[0].heure, QString()); // the first one stored went
    EXPECT_TRUE(s->supprimerVisite("01", "03", "2014", "ALPHA", "DUPONT"));
    EXPECT_FALSE(s->supprimerVisite("01", "03", "2014", "ALPHA", "DUPONT"));
    EXPECT_TRUE(s->derniereErreur().isEmpty());
    ASSERT_TRUE(s->supprimerMedecin("dupont"));
    EXPECT_EQ(*s->compter("Visite"), 1);
}

TEST_P(StoreTest, PassageNonFixeEstVide)
{
    s->ajouterPassages({{"ALPHA", "DUPONT"}});
    auto p = *s->passage("ALPHA", "DUPONT");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->passage.isEmpty());
    ASSERT_TRUE(s->fixerPassage(p->num, "6"));
    EXPECT_EQ(s->passage("alpha", "dupont")->value().passage, QStringLiteral("6"));
    EXPECT_FALSE(*s->passage("ALPHA", "MARTIN"));
}

TEST(StoreOuverture, FichierAbsentOuEtrangerNestJamaisCree)
{
    QTemporaryDir d;
    QString erreur;
    EXPECT_FALSE(Store::ouvrir(d.filePath("Quarvel.mdb"), &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_FALSE(QFile::exists(d.filePath("Quarvel.mdb")));
    QFile f(d.filePath("texte.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ceci n'est pas une base");
    f.close();
    EXPECT_FALSE(Store::ouvrir(d.filePath("texte.mdb"), &erreur));
    EXPECT_FALSE(Store::creer(d.filePath("texte.mdb")));
}

TEST(StoreOuverture, JournalClassiqueEtAttenteDuVerrou)
{
    QTemporaryDir d;
    const QString b = d.filePath("Quarvel.mdb");
    ASSERT_TRUE(Store::creer(b));
    auto s = Store::ouvrir(b);
    ASSERT_TRUE(s);
    s->ajouterLabo("ALPHA");
    EXPECT_FALSE(QFile::exists(b + "-wal"));
    sqlite3* db = nullptr;
    sqlite3_open(b.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "delete");
    sqlite3_finalize(st);
    sqlite3_close(db);

    // Another workstation holds the write lock for a moment: the write waits for it
    // and goes through, instead of failing at once.
    std::atomic<bool> tenu{false};
    std::thread autrePoste([&] {
        sqlite3* autre = nullptr;
        sqlite3_open(b.toUtf8().constData(), &autre);
        sqlite3_exec(autre, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        tenu = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(autre, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(autre);
    });
    while (!tenu)
        std::this_thread::yield();
    EXPECT_GT(s->ajouterLabo("BETA"), 0) << s->derniereErreur().toStdString();
    autrePoste.join();
    EXPECT_TRUE(*s->laboParNom("BETA"));
}

class StoreConcurrence : public essai::SurLesDeuxMoteurs {
};
CALVORA_SUR_LES_DEUX_MOTEURS(StoreConcurrence);

TEST_P(StoreConcurrence, DeuxPostesNePassentPasUneRegleQuiPermetUneVisite)
{
    // Two workstations (two processes) book together on one store: the same visit, and
    // visits of a laboratory allowed once a year. Whatever the interleaving, no
    // duplicate and no allowance passed.
    const QString b = ou;
    constexpr int kTours = 150;
    {
        std::vector<std::pair<QString, QString>> paires;
        for (int r = 0; r < kTours; ++r)
            paires.emplace_back(QStringLiteral("M%1").arg(r), QStringLiteral("DUPONT"));
        ASSERT_TRUE(s->ajouterPassages(paires));
        for (const auto& p : *s->passages())
            ASSERT_TRUE(s->fixerPassage(p.num, QStringLiteral("1")));
    }
    QProcess postes[2];
    for (int i = 0; i < 2; ++i)
        postes[i].start(QStringLiteral(CALVORA_RESERVER), {b, QStringLiteral("%1").arg(10 + i), QString::number(kTours),
                                                          d.filePath("barriere"), QString::number(i)});
    int enregistrees = 0;
    for (QProcess& p : postes) {
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QStringList n = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
        ASSERT_EQ(n.size(), 4);
        EXPECT_EQ(n[3].trimmed().toInt(), 0) << "échecs";
        enregistrees += n[0].toInt();
    }
    EXPECT_EQ(enregistrees, 2 * kTours);
    EXPECT_EQ(*s->compter("Visite"), 2 * kTours);
    for (int r = 0; r < kTours; ++r) {
        EXPECT_EQ(s->visitesLaboMedecin(QStringLiteral("L%1").arg(r), "DUPONT")->size(), 1u) << r;
        EXPECT_EQ(*s->compterVisitesLaboMedecinAn(QStringLiteral("M%1").arg(r), "DUPONT", "2014"), 1) << r;
    }
}

// ---------------------------------------------------------------- upgrade

namespace {
void sql(const QString& base, const char* texte)
{
    sqlite3* db = nullptr;
    sqlite3_open(base.toUtf8().constData(), &db);
    char* msg = nullptr;
    const int r = sqlite3_exec(db, texte, nullptr, nullptr, &msg);
    EXPECT_EQ(r, SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
}
} // namespace

TEST(MiseAJour, BaseDUneVersionSansProduitsNiDernieresColonnes)
{
    QTemporaryDir d;
    const QString ancienne = d.filePath("Quarvel.mdb");
    // An older layout: fewer Labo columns, other names, no Produit table.
    sql(ancienne, "CREATE TABLE Labo (Num INTEGER PRIMARY KEY, Labo TEXT, Nom TEXT, Tel TEXT, TelP TEXT, Mail TEXT);"
                  "CREATE TABLE Passage (Num INTEGER PRIMARY KEY, Labo TEXT, Medecin TEXT, Passage TEXT, L1, L2);"
                  "CREATE TABLE Visite (Num INTEGER PRIMARY KEY, Medecin, Labo, Jour, Mois, An, Heure);"
                  "CREATE TABLE produit (Num INTEGER PRIMARY KEY, x);"
                  "INSERT INTO Labo VALUES (7, 'ALPHA', 'Nom_Labo_7', '01', '', 'a@b.fr');"
                  "INSERT INTO Passage VALUES (3, 'ALPHA', 'DUPONT', '4', NULL, NULL);"
                  "INSERT INTO produit VALUES (1, 'ignoré');");
    ASSERT_TRUE(Store::creer(d.filePath("Copie de Quarvel.mdb")));
    QString erreur;
    ASSERT_TRUE(copierDansBaseLivree(ancienne, d.filePath("Copie de Quarvel.mdb"), d.filePath("neuve.mdb"), &erreur))
        << erreur.toStdString();
    auto s = Store::ouvrir(d.filePath("neuve.mdb"));
    const auto alpha = *s->laboParNom("alpha");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->num, 1);
    EXPECT_EQ(alpha->nom, QStringLiteral("Nom_Labo_7"));
    EXPECT_EQ(alpha->tel, QStringLiteral("01"));
    EXPECT_EQ(alpha->telP, QString());
    EXPECT_EQ(alpha->email, QStringLiteral("a@b.fr"));
    EXPECT_TRUE(alpha->adresse.isNull());
    EXPECT_EQ(s->passage("ALPHA", "DUPONT")->value().passage, QStringLiteral("4"));
    EXPECT_EQ(*s->compter("Visite"), 0);
    EXPECT_EQ(*s->compter("Produit"), 0); // "produit" is not "Produit"
    // The shipped store itself stays empty.
    EXPECT_EQ(*Store::ouvrir(d.filePath("Copie de Quarvel.mdb"))->compter("Labo"), 0);
}

TEST(MiseAJour, EchecSansRienLaisser)
{
    QTemporaryDir d;
    sql(d.filePath("Quarvel.mdb"), "CREATE TABLE Labo (Num INTEGER PRIMARY KEY, Labo TEXT);");
    ASSERT_TRUE(Store::creer(d.filePath("Copie de Quarvel.mdb")));
    QString erreur;
    EXPECT_FALSE(copierDansBaseLivree(d.filePath("Quarvel.mdb"), d.filePath("Copie de Quarvel.mdb"),
                                      d.filePath("neuve.mdb"), &erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("Passage")));
    EXPECT_FALSE(QFile::exists(d.filePath("neuve.mdb")));
    EXPECT_FALSE(Mettre_A_Jour_Base(d.path(), d.path(), &erreur));
    EXPECT_TRUE(QFile::exists(d.filePath("Copie de Quarvel.mdb")));
    EXPECT_FALSE(QFile::exists(d.filePath("Ancien_Quarvel.mdb")));
}

namespace {
// A connection as any other tool opens one: nothing registered.
struct ConnexionNue {
    explicit ConnexionNue(const QString& b) { sqlite3_open_v2(b.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr); }
    ~ConnexionNue() { sqlite3_close(db); }
    QStringList lignes(const char* sql, QString* erreur = nullptr)
    {
        QStringList r;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            if (erreur)
                *erreur = QString::fromUtf8(sqlite3_errmsg(db));
            return r;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList l;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                l << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            r << l.join(QLatin1Char('|'));
        }
        if (rc != SQLITE_DONE && erreur)
            *erreur = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return r;
    }
    sqlite3* db = nullptr;
};

// The tables as an earlier version wrote them, with a collation only it registered.
const char* kSchemaAncien = R"(
CREATE TABLE Labo (Num INTEGER PRIMARY KEY AUTOINCREMENT, Labo TEXT COLLATE FRNOCASE, Nom TEXT COLLATE FRNOCASE,
  Tel TEXT COLLATE FRNOCASE, TelP TEXT COLLATE FRNOCASE, Email TEXT COLLATE FRNOCASE, Adresse TEXT COLLATE FRNOCASE,
  CommuneVM TEXT COLLATE FRNOCASE, Url TEXT COLLATE FRNOCASE, Budget TEXT COLLATE FRNOCASE, Mdp TEXT COLLATE FRNOCASE,
  Laboratoire TEXT COLLATE FRNOCASE, Libre1 TEXT COLLATE FRNOCASE, Libre2 TEXT COLLATE FRNOCASE, Libre3 TEXT COLLATE FRNOCASE);
CREATE TABLE Visite (Num INTEGER PRIMARY KEY AUTOINCREMENT, Medecin TEXT COLLATE FRNOCASE, Labo TEXT COLLATE FRNOCASE,
  Jour TEXT COLLATE FRNOCASE, Mois TEXT COLLATE FRNOCASE, An TEXT COLLATE FRNOCASE, Heure TEXT COLLATE FRNOCASE);
CREATE TABLE Passage (Num INTEGER PRIMARY KEY AUTOINCREMENT, Labo TEXT COLLATE FRNOCASE, Medecin TEXT COLLATE FRNOCASE,
  Passage TEXT COLLATE FRNOCASE, Libre1 TEXT COLLATE FRNOCASE, Libre2 TEXT COLLATE FRNOCASE);
CREATE TABLE Produit (Num INTEGER PRIMARY KEY AUTOINCREMENT, Medecin TEXT COLLATE FRNOCASE, Labo TEXT COLLATE FRNOCASE,
  Delegue TEXT COLLATE FRNOCASE, Date DATE, Produit TEXT COLLATE FRNOCASE);
CREATE INDEX Labo_Labo ON Labo(Labo);
CREATE INDEX Visite_Labo_Medecin ON Visite(Labo, Medecin, An);
INSERT INTO Labo (Num, Labo, Nom) VALUES (7, 'THÉRABEL', 'Œdipe'), (9, 'beta', 'Zoé');
INSERT INTO Visite (Num, Medecin, Labo, Jour, Mois, An) VALUES (3, 'DUPONT', 'THÉRABEL', '05', '03', '2014');
INSERT INTO Passage (Labo, Medecin, Passage) VALUES ('THÉRABEL', 'DUPONT', '2');
)";
} // namespace

// Any SQLite tool reads, dumps and checks a store the program made, accented names
// included; the program still compares names ignoring letter case, accents included,
// through the indexes.
TEST_F(StoreFichier, LisibleParTousLesOutils)
{
    // Other tools compare only ASCII letters without case: names that differ by the
    // case of an accented first letter ("Étienne", "éric") sort one way for them and the
    // other way for the program, so no index may be ordered by the program's fold.
    s->ajouterLabo("THÉRABEL");
    s->ajouterLabo("ÉTOILE");
    s->ajouterLabo("ÉTANG");
    s->ajouterLabo("étang des bois");
    s->ajouterLabo("Étienne");
    s->ajouterLabo("éric");
    EXPECT_TRUE(s->majChampLabo(s->laboParNom("Étienne")->value().num, ChampLabo::Nom, "Étienne"));
    EXPECT_TRUE(s->majChampLabo(s->laboParNom("éric")->value().num, ChampLabo::Nom, "éric"));
    s->ajouterPassages({{"THÉRABEL", "DUPONT"}, {"Étienne", "Élise"}, {"éric", "élise"}});
    s->ajouterVisite({0, "DUPONT", "THÉRABEL", "05", "03", "2014", "10H00"});
    for (const char* m : {"Élise", "élise", "Émile", "éric"})
        for (const char* l : {"Étienne", "éric", "Ïle", "ïlot"})
            s->ajouterVisite({0, m, l, "05", "03", "2014", "Après-midi"});
    s->ajouterVisite({0, "Élise", "éric", "05", "03", "2014", "APRÈS"});
    s->ajouterProduit({0, "DUPONT", "THÉRABEL", "Zoé", QDate(2014, 3, 5), "Œstrogel\n"});
    for (const char* dm : {"Étienne", "éric", "Ève", "ève"})
        s->ajouterProduit({0, "Élise", "Étienne", dm, QDate(2014, 3, 5), "X"});
    ConnexionNue nue(d.filePath("Quarvel.mdb"));
    QString erreur;
    for (const char* sql : {"SELECT count(*) FROM Labo", "SELECT * FROM Labo", "SELECT * FROM Visite",
                            "SELECT * FROM Passage", "SELECT * FROM Produit", "SELECT sql FROM sqlite_master",
                            "SELECT * FROM Labo ORDER BY Labo"}) {
        nue.lignes(sql, &erreur);
        EXPECT_TRUE(erreur.isEmpty()) << sql << ": " << erreur.toStdString();
    }
    EXPECT_EQ(nue.lignes("SELECT count(*) FROM Labo"), QStringList{"6"});
    EXPECT_EQ(nue.lignes("PRAGMA integrity_check", &erreur), QStringList{"ok"}) << erreur.toStdString();
    EXPECT_TRUE(nue.lignes("SELECT sql FROM sqlite_master WHERE sql LIKE '%FRNOCASE%'").isEmpty());

    EXPECT_TRUE(*s->laboParNom("thérabel"));
    EXPECT_TRUE(*s->laboParNom("étang"));
    EXPECT_FALSE(*s->laboParNom("therabel"));
    EXPECT_EQ(s->visitesLaboMedecin("thérabel", "dupont")->size(), 1u);
    EXPECT_EQ(s->visitesLaboMedecin("ÉRIC", "ÉLISE")->size(), 3u);
    EXPECT_EQ(s->visitesMois("ÉLISE", "2014", "03")->size(), 9u);
    EXPECT_EQ(*s->compterVisitesLaboMedecinAn("ÉTIENNE", "élise", "2014"), 2);
    EXPECT_EQ(s->produitsDelegue("ÈVE", "élise")->size(), 2u);
    EXPECT_EQ(s->passage("étienne", "ÉLISE")->value().passage, s->passage("Étienne", "élise")->value().passage);
    // The look-ups go through the index made for them (the planner would take the
    // doctor's covering index for the laboratory's list, and scan for the purge).
    sqlite3* db = connecter(d.filePath("Quarvel.mdb"), SQLITE_OPEN_READONLY);
    const struct {
        const char* sql;
        const char* index;
        // Read in the index's order, with no sort of all the rows.
        bool sansTri = false;
    } plans[] = {
        {"SELECT * FROM Labo WHERE LaboCle = fr_cle('x')", "Labo_Labo"},
        {"SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE LaboCle = fr_cle('x') AND "
         "MedecinCle = fr_cle('y') ORDER BY Num",
         "Visite_Labo_Medecin"},
        {"SELECT count(*) FROM Visite WHERE LaboCle = fr_cle('x') AND MedecinCle = fr_cle('y') AND An = '2014'", "Visite_Labo_Medecin"},
        {"SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle('y') AND An = '2014' "
         "AND Mois = '03'",
         "Visite_Medecin_An_Mois"},
        {"DELETE FROM Visite WHERE An = '2014'", "Visite_An"},
        {"SELECT Jour, count(*) FROM Visite WHERE MedecinCle = fr_cle('y') AND An = '2014' AND Mois = '03' GROUP BY Jour",
         "Visite_Medecin_An_Mois", true},
        {"SELECT * FROM Produit WHERE DelegueCle = fr_cle('x') AND MedecinCle = fr_cle('y')", "Produit_Delegue_Medecin"},
        {"SELECT * FROM Produit WHERE MedecinCle = fr_cle('y') ORDER BY Num", "Produit_Medecin_Date"},
        {"SELECT Num FROM Produit WHERE MedecinCle = fr_cle('y') AND fr_contient(Produit, 'x')",
         "Produit_Medecin_Date"},
        // The histories, a screenful at a time, from where the last one stopped.
        {"SELECT * FROM Visite WHERE MedecinCle = fr_cle('y') AND (CAST(An AS INTEGER), CAST(Mois AS INTEGER), "
         "CAST(Jour AS INTEGER)) < (2014, 3, 10) ORDER BY CAST(An AS INTEGER) DESC, CAST(Mois AS INTEGER) DESC, "
         "CAST(Jour AS INTEGER) DESC, Num DESC LIMIT 200",
         "Visite_Medecin_Date", true},
        {"SELECT * FROM Produit WHERE MedecinCle = fr_cle('y') AND Date < '2014-03-10' ORDER BY Date DESC LIMIT 200",
         "Produit_Medecin_Date", true},
        {"SELECT * FROM Passage WHERE LaboCle = fr_cle('x') AND MedecinCle = fr_cle('y')", "Passage_Labo_Medecin"},
    };
    for (const auto& p : plans) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + p.sql).c_str(), -1, &st, nullptr), SQLITE_OK)
            << p.sql;
        QString plan;
        while (sqlite3_step(st) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + " ; ";
        sqlite3_finalize(st);
        EXPECT_TRUE(plan.contains(QStringLiteral("INDEX %1 ").arg(p.index)) ||
                    plan.endsWith(QStringLiteral("INDEX %1 ; ").arg(p.index)) ||
                    plan.contains(QStringLiteral("INDEX %1 (").arg(p.index)))
            << p.sql << ": " << plan.toStdString();
        if (p.sansTri) {
            EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << p.sql << ": " << plan.toStdString();
        }
    }
    sqlite3_close(db);
}

// Stores written by earlier versions (FRNOCASE, then NOCASE without name keys) open,
// are brought to this version once, and keep every row and number.
TEST(StoreOuverture, BaseDUneVersionPrecedenteConvertie)
{
    const QString frnocase = QString::fromUtf8(kSchemaAncien);
    const struct {
        const char* version;
        QString schema;
    } cas[] = {{"FRNOCASE", frnocase}, {"NOCASE sans clés", QString(frnocase).replace("FRNOCASE", "NOCASE")}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.version);
        QTemporaryDir d;
        const QString b = d.filePath("Quarvel.mdb");
        {
            sqlite3* db = connecter(b, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            char* msg = nullptr;
            ASSERT_EQ(sqlite3_exec(db, c.schema.toUtf8().constData(), nullptr, nullptr, &msg), SQLITE_OK) << msg;
            // The last laboratory was deleted: its number is not given again.
            ASSERT_EQ(sqlite3_exec(db, "INSERT INTO Labo (Num, Labo) VALUES (12, 'PARTI'); DELETE FROM Labo WHERE Num = 12",
                                   nullptr, nullptr, &msg),
                      SQLITE_OK)
                << msg;
            sqlite3_close(db);
        }
        // Only the start rewrites the tables, after a safety copy: any other opening
        // refuses the store and changes nothing in it.
        const QByteArray octets = [&] {
            QFile f(b);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        EXPECT_TRUE(Store::formatAnterieur(b));
        QString refus;
        EXPECT_FALSE(Store::ouvrir(b, &refus));
        EXPECT_TRUE(refus.contains(QStringLiteral("version précédente de Calvora"))) << refus.toStdString();
        EXPECT_TRUE(Store::ouvrir(b, nullptr, Store::Format::Tel));
        {
            QFile f(b);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == octets);
        }
        auto s = Store::ouvrir(b, nullptr, Store::Format::Mettre);
        ASSERT_TRUE(s);
        EXPECT_FALSE(Store::formatAnterieur(b));
        EXPECT_EQ(s->laboParNom("thérabel")->value().num, 7);
        EXPECT_EQ(s->laboParNom("BETA")->value().nom, QStringLiteral("Zoé"));
        EXPECT_EQ(s->visitesLaboMedecin("Thérabel", "DUPONT")->at(0).num, 3);
        EXPECT_EQ(s->passage("THÉRABEL", "DUPONT")->value().passage, QStringLiteral("2"));
        EXPECT_EQ(s->ajouterLabo("GAMMA"), 13);
        s.reset();
        ConnexionNue nue(b);
        QString erreur;
        EXPECT_EQ(nue.lignes("SELECT Num, Labo, LaboCle FROM Labo ORDER BY LaboCle", &erreur),
                  (QStringList{"9|beta|beta", "13|GAMMA|gamma", "7|THÉRABEL|thérabel"}));
        EXPECT_TRUE(erreur.isEmpty()) << erreur.toStdString();
        EXPECT_EQ(nue.lignes("PRAGMA integrity_check"), QStringList{"ok"});
        EXPECT_TRUE(nue.lignes("SELECT name FROM sqlite_master WHERE sql LIKE '%FRNOCASE%'").isEmpty());
        EXPECT_EQ(nue.lignes("SELECT type, count(*) FROM sqlite_master WHERE type <> 'table' GROUP BY type"),
                  (QStringList{"index|16", "trigger|26"}));
        // The year's counts by month, made from the visits carried.
        EXPECT_EQ(nue.lignes("SELECT An, LaboCle, Mois, Nombre FROM VisiteMois ORDER BY 1, 2, 3"),
                  nue.lignes("SELECT An, LaboCle, Mois, count(*) FROM Visite GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"));
        EXPECT_FALSE(nue.lignes("SELECT An FROM VisiteMois").isEmpty());
        // A second opening has nothing left to do.
        sqlite3_close(nue.db);
        nue.db = nullptr;
        const QDateTime avant = QFileInfo(b).lastModified();
        EXPECT_TRUE(Store::ouvrir(b));
        EXPECT_EQ(QFileInfo(b).lastModified(), avant);
    }
}

// Whoever writes a name, the program or a tool that knows the store's function, its key
// follows; a tool that does not know the function cannot write a name, and says why.
TEST_F(StoreFichier, LesClesSuiventLesNoms)
{
    s->ajouterVisite({0, "DUPONT", "THÉRABEL", "05", "03", "2014", ""});
    s->ajouterPassages({{"THÉRABEL", "DUPONT"}});
    sqlite3* db = connecter(d.filePath("Quarvel.mdb"), SQLITE_OPEN_READWRITE);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE Visite SET Medecin = 'Élise'; UPDATE Passage SET Labo = 'ÉTANG'; "
                           "INSERT INTO Produit (Medecin, Labo, Delegue) VALUES ('élise', 'Étang', 'Ève')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(s->visitesMedecin("ÉLISE")->size(), 1u);
    EXPECT_TRUE(s->visitesMedecin("DUPONT")->empty());
    EXPECT_TRUE(*s->passage("étang", "dupont"));
    EXPECT_EQ(s->produitsDelegue("ÈVE", "ÉLISE")->size(), 1u);

    ConnexionNue nue(d.filePath("Quarvel.mdb"));
    QString erreur;
    nue.lignes("UPDATE Visite SET Labo = 'AUTRE'", &erreur);
    // The store's own functions (the keys' fold, the journal's change) are unknown to it.
    EXPECT_TRUE(erreur.contains("no such function: fr_")) << erreur.toStdString();
    EXPECT_EQ(s->visitesLaboMedecin("thérabel", "élise")->size(), 1u);
}

// A write aimed at a laboratory chosen here goes by its row number. Another
// workstation (another connection) renamed or removed that row meanwhile: a write that
// goes by the name too (a rename, a removal) is refused, as is any write to a row that
// is gone, and nothing is written; the card and the allowance follow the row under its
// new name. A rename to another row's name is refused: the two would merge.
TEST_P(StoreTest, UneEcritureVisantUneLigneDisparueOuRenommeeAilleurs)
{
    using E = Ecriture::Etat;
    enum class Ailleurs { Renomme, Supprime };
    struct Cas {
        const char* ecriture;
        Ailleurs ailleurs;
        E attendu;
    };
    const Cas cas[] = {
        {"renommer", Ailleurs::Renomme, E::Renommee}, {"renommer", Ailleurs::Supprime, E::Disparue},
        {"fiche", Ailleurs::Renomme, E::Faite},       {"fiche", Ailleurs::Supprime, E::Disparue},
        {"passages", Ailleurs::Renomme, E::Faite},    {"passages", Ailleurs::Supprime, E::Disparue},
        {"supprimer", Ailleurs::Renomme, E::Renommee}, {"supprimer", Ailleurs::Supprime, E::Disparue},
    };
    auto autre = serveur() ? Store::ouvrirServeur(ou) : Store::ouvrir(ou);
    ASSERT_TRUE(autre);
    int n = 0;
    for (const Cas& c : cas) {
        const QString nom = QStringLiteral("LABO%1").arg(++n);
        SCOPED_TRACE(std::string(c.ecriture) + " " + nom.toStdString());
        const qint64 num = s->ajouterLabo(nom);
        ASSERT_TRUE(s->ajouterPassages({{nom, "DUPONT"}}));
        ASSERT_GE(s->ajouterVisite({0, "DUPONT", nom, "05", "03", "2014", ""}), 0);
        const QString ailleurs = nom + QStringLiteral(" BIS");
        if (c.ailleurs == Ailleurs::Renomme)
            ASSERT_TRUE(autre->renommerLabo(num, nom, ailleurs));
        else
            ASSERT_TRUE(autre->supprimerLabo(num, nom));

        const QString nouveau = nom + QStringLiteral(" NOUVEAU");
        const Ecriture e = QByteArray(c.ecriture) == "renommer"   ? s->renommerLabo(num, nom, nouveau)
                           : QByteArray(c.ecriture) == "fiche"    ? s->majChampLabo(num, ChampLabo::Tel, "06")
                           : QByteArray(c.ecriture) == "passages" ? s->accorderPassages(num, {"DUPONT", "MARTIN"}, "5")
                                                                  : s->supprimerLabo(num, nom);
        EXPECT_EQ(e.etat(), c.attendu);
        EXPECT_TRUE(s->derniereErreur().isEmpty()) << s->derniereErreur().toStdString();
        // No row of any table under a name no laboratory has.
        for (const QString& perdu : {nom, nouveau}) {
            EXPECT_FALSE(*s->laboParNom(perdu));
            EXPECT_FALSE(*s->passage(perdu, "DUPONT"));
            EXPECT_FALSE(*s->passage(perdu, "MARTIN"));
            EXPECT_TRUE(s->visitesLaboMedecin(perdu, "DUPONT")->empty());
        }
        const auto ligne = *s->laboParNum(num);
        ASSERT_EQ(bool(ligne), c.ailleurs == Ailleurs::Renomme);
        if (!ligne)
            continue;
        EXPECT_EQ(ligne->labo, ailleurs);
        EXPECT_EQ(ligne->tel, QByteArray(c.ecriture) == "fiche" ? QStringLiteral("06") : QString());
        EXPECT_EQ(s->visitesLaboMedecin(ailleurs, "DUPONT")->size(), 1u);
        const QString accorde = QByteArray(c.ecriture) == "passages" ? QStringLiteral("5") : QString();
        EXPECT_EQ(s->passage(ailleurs, "DUPONT")->value().passage, accorde);
        EXPECT_EQ(bool(*s->passage(ailleurs, "MARTIN")), !accorde.isEmpty());
    }

    // Another row's name, letter case folded: refused, both rows as they were.
    const qint64 alpha = s->ajouterLabo("ALPHA");
    const qint64 beta = s->ajouterLabo("beta");
    ASSERT_GE(s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", ""}), 0);
    EXPECT_EQ(s->renommerLabo(alpha, "ALPHA", "BETA").etat(), E::NomPris);
    EXPECT_EQ(s->laboParNum(alpha)->value().labo, QStringLiteral("ALPHA"));
    EXPECT_EQ(s->visitesLaboMedecin("ALPHA", "DUPONT")->size(), 1u);
    EXPECT_TRUE(s->visitesLaboMedecin("beta", "DUPONT")->empty());
    // A row may take its own name in another case.
    EXPECT_EQ(s->renommerLabo(beta, "beta", "BETA").etat(), E::Faite);
    EXPECT_EQ(s->laboParNum(beta)->value().labo, QStringLiteral("BETA"));
    // An addition is checked under the same lock: another workstation that added the
    // name meanwhile (another connection) keeps the only row of it.
    ASSERT_GE(autre->ajouterLabo("ZETA"), 0);
    bool pris = false;
    EXPECT_EQ(s->ajouterLabo("zeta", &pris), -1);
    EXPECT_TRUE(pris);
    EXPECT_TRUE(s->derniereErreur().isEmpty());
    EXPECT_GE(s->ajouterLabo("ZÊTA", &pris), 0);
    EXPECT_FALSE(pris);
    EXPECT_EQ(*s->compter("Labo"), 8);
}

// ---------------------------------------------------------------- failed reads

namespace {

// What one reader gave: read or not, and what the user would be told.
struct Lecture {
    bool ok;
    QString erreur;
};
template <class T>
Lecture lecture(const Lu<T>& r)
{
    return {r.ok(), r.erreur()};
}

// Another workstation holds the store under its exclusive lock: on a file, a write
// transaction begun; on a server, every table locked. Held until destroyed.
class AutrePosteQuiTient {
public:
    AutrePosteQuiTient(bool serveur, const QString& ou)
    {
        if (serveur) {
            pg_ = PQconnectdb(ou.toUtf8().constData());
            PQclear(PQexec(pg_, "BEGIN"));
            PGresult* r = PQexec(pg_, "LOCK TABLE \"Labo\", \"Visite\", \"Passage\", \"Produit\" IN ACCESS EXCLUSIVE MODE");
            tenu_ = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        } else {
            sqlite3_open(ou.toUtf8().constData(), &db_);
            tenu_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~AutrePosteQuiTient()
    {
        if (pg_)
            PQfinish(pg_);
        if (db_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
        }
    }
    bool tenu() const { return tenu_; }

private:
    PGconn* pg_ = nullptr;
    sqlite3* db_ = nullptr;
    bool tenu_ = false;
};

// Everything after the file's header replaced with bytes that are no page, and the
// header's change counter moved on, as a disk that failed under another workstation's
// write leaves it: a connection already open reads the file again, and finds it so.
bool endommager(const QString& fichier)
{
    QFile f(fichier);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray octets = f.readAll();
    if (octets.size() < 200)
        return false;
    ++octets[27];
    for (qsizetype i = 100; i < octets.size(); ++i)
        octets[i] = char(0xA5);
    f.seek(0);
    return f.write(octets) == octets.size() && f.flush();
}

} // namespace

// Every reader of the store, on a store it cannot read: the failure comes back, told in
// French (what could not be read, the engine's own text as a detail), and counted for
// the command's Lectures; never an empty list, a missing row or a count of 0 in its
// place. A store another workstation holds past the wait for its lock, on both engines;
// a damaged store file.
TEST_P(StoreTest, UneLectureImpossibleRendSonEchecJamaisUnResultatVide)
{
    const LigneVisite v{0, "DUPONT", "ALPHA", "05", "03", "2014", ""};
    const qint64 alpha = s->ajouterLabo("ALPHA");
    ASSERT_GT(alpha, 0);
    ASSERT_TRUE(s->ajouterPassages({{"ALPHA", "DUPONT"}}));
    ASSERT_GE(s->ajouterVisite(v), 0);
    ASSERT_GE(s->ajouterProduit({0, "DUPONT", "ALPHA", "VM", QDate(2014, 3, 5), "LIPRA\n"}), 0);

    std::vector<Store::CleDate> cles;
    QStringList dates;
    const struct {
        const char* lecteur;
        std::function<Lecture(Store&)> lire;
    } lecteurs[] = {
        {"labos", [](Store& b) { return lecture(b.labos()); }},
        {"laboParNom", [](Store& b) { return lecture(b.laboParNom("ALPHA")); }},
        {"laboParNum", [&](Store& b) { return lecture(b.laboParNum(alpha)); }},
        {"labosParDelegue", [&](Store& b) { return lecture(b.labosParDelegue(QStringLiteral("Nom_Labo_%1").arg(alpha))); }},
        {"nomsDelegues", [](Store& b) { return lecture(b.nomsDelegues()); }},
        {"visitesMedecin", [](Store& b) { return lecture(b.visitesMedecin("DUPONT")); }},
        {"visitesMois", [](Store& b) { return lecture(b.visitesMois("DUPONT", "2014", "03")); }},
        {"compterVisitesParJour", [](Store& b) { return lecture(b.compterVisitesParJour("DUPONT", "2014", "03")); }},
        {"visitesJour", [](Store& b) { return lecture(b.visitesJour("DUPONT", "05", "03", "2014")); }},
        {"visitesLaboMedecin", [](Store& b) { return lecture(b.visitesLaboMedecin("ALPHA", "DUPONT")); }},
        {"visitesMedecinDuJour", [](Store& b) { return lecture(b.visitesMedecinDuJour("DUPONT", QDate(2014, 3, 5))); }},
        {"visitesMedecinAvant",
         [&](Store& b) { return lecture(b.visitesMedecinAvant("DUPONT", {2015, 1, 1}, 10, &cles)); }},
        {"compterVisitesLaboMedecinAn",
         [](Store& b) { return lecture(b.compterVisitesLaboMedecinAn("ALPHA", "DUPONT", "2014")); }},
        {"visiteExiste", [&](Store& b) { return lecture(b.visiteExiste(v)); }},
        {"passage", [](Store& b) { return lecture(b.passage("ALPHA", "DUPONT")); }},
        {"passages", [](Store& b) { return lecture(b.passages()); }},
        {"produits", [](Store& b) { return lecture(b.produits()); }},
        {"produitVisite", [](Store& b) { return lecture(b.produitVisite("ALPHA", "DUPONT", QDate(2014, 3, 5))); }},
        {"produitsMedecin", [](Store& b) { return lecture(b.produitsMedecin("DUPONT")); }},
        {"produitsMedecinAvant", [&](Store& b) { return lecture(b.produitsMedecinAvant("DUPONT", "", 10, &dates)); }},
        {"produitsDelegue", [](Store& b) { return lecture(b.produitsDelegue("VM", "DUPONT")); }},
        {"produitsLabo", [](Store& b) { return lecture(b.produitsLabo("ALPHA", "DUPONT")); }},
        {"chercherProduits", [](Store& b) { return lecture(b.chercherProduits("lipra", "DUPONT")); }},
        {"tables", [](Store& b) { return lecture(b.tables()); }},
        {"compter", [](Store& b) { return lecture(b.compter("Visite")); }},
        {"lireBilan", [](Store& b) { return lecture(b.lireBilan("2014", "", QDate(2014, 6, 1))); }},
        {"compterVisitesParMois", [](Store& b) { return lecture(b.compterVisitesParMois("2014", "DUPONT")); }},
    };

    struct Situation {
        const char* nom;
        // What the sentence says of the failure.
        const char* cause;
    };
    std::vector<Situation> situations{{"tenue par un autre poste", "occupée par un autre poste"}};
    if (!serveur())
        situations.push_back({"fichier endommagé", "endommagée"});
    // Waited for a moment only; the usual wait again whatever the outcome.
    Store::reglerAttenteMaximale(100);
    const std::shared_ptr<void> attenteRemise(nullptr, [](void*) { Store::reglerAttenteMaximale(10000); });
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.nom);
        // Opened while it can be read, as the program opened it at its start.
        auto base = serveur() ? Store::ouvrirServeur(ou) : Store::ouvrir(ou);
        ASSERT_TRUE(base);
        for (const auto& l : lecteurs)
            ASSERT_TRUE(l.lire(*base).ok) << l.lecteur;
        std::unique_ptr<AutrePosteQuiTient> autre;
        if (QByteArray(situation.nom) == "fichier endommagé") {
            ASSERT_TRUE(endommager(ou));
        } else {
            autre = std::make_unique<AutrePosteQuiTient>(serveur(), ou);
            ASSERT_TRUE(autre->tenu());
        }
        for (const auto& l : lecteurs) {
            SCOPED_TRACE(l.lecteur);
            // A server lists its tables without touching them: a lock on them does not
            // keep it from saying which there are.
            if (serveur() && QByteArray(l.lecteur) == "tables")
                continue;
            const int echecs = base->nombreEchecs();
            cles = {{2014, 3, 5}};
            dates = {QStringLiteral("2014-03-05")};
            const Lecture r = l.lire(*base);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.erreur.startsWith(QStringLiteral("La base de données n'a pas pu être lue :\n")))
                << r.erreur.toStdString();
            EXPECT_TRUE(r.erreur.contains(QString::fromUtf8(situation.cause))) << r.erreur.toStdString();
            EXPECT_TRUE(r.erreur.contains(QStringLiteral("(détail :"))) << r.erreur.toStdString();
            EXPECT_GT(base->nombreEchecs(), echecs);
            EXPECT_TRUE(cles.empty() || QByteArray(l.lecteur) != "visitesMedecinAvant");
            EXPECT_TRUE(dates.isEmpty() || QByteArray(l.lecteur) != "produitsMedecinAvant");
        }
    }
}
