// The year at a glance: what the store reads for it on both engines, the lines made of
// it, and the spreadsheet file read back by a CSV parser the program does not use.
#include "Moteurs.h"
#include "agenda/Bilan.h"
#include "store/Reparation.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <map>
#include <sqlite3.h>

using namespace calvora;

namespace {

class Bilan : public essai::SurLesDeuxMoteurs {
protected:
    // Two doctors; the laboratories' cards, allowances and visits that make the edge
    // cases: names that differ by letter case only (one laboratory) or by an accent
    // (two), a visit today, a refused laboratory that still has a visit, one refused by
    // one doctor only, visits without any allowance, other years' visits, months
    // written "3", "006" and " 7" (each read as its number), and none (read as 0).
    void remplir()
    {
        for (const char* l : {"Théralab", "ALPHA", "BÊTA", "REFUS", "MOITIÉ", "VIDE"})
            ASSERT_GT(s->ajouterLabo(QString::fromUtf8(l)), 0) << l;
        ASSERT_TRUE(s->ajouterPassages({{"Théralab", "DUPONT"}, {"Théralab", "MARTIN"}, {"ALPHA", "DUPONT"},
                                        {"ALPHA", "MARTIN"}, {"REFUS", "DUPONT"}, {"REFUS", "MARTIN"},
                                        {"MOITIÉ", "DUPONT"}, {"MOITIÉ", "MARTIN"}}));
        const std::vector<std::tuple<const char*, const char*, const char*>> passages = {
            {"Théralab", "DUPONT", "2"}, {"Théralab", "MARTIN", "3"}, {"ALPHA", "DUPONT", "4"},
            {"REFUS", "DUPONT", "0"},    {"REFUS", "MARTIN", "0"},    {"MOITIÉ", "DUPONT", "0"},
            {"MOITIÉ", "MARTIN", "2"}};
        for (const auto& [l, m, p] : passages) {
            const auto r = s->passage(QString::fromUtf8(l), QString::fromUtf8(m));
            ASSERT_TRUE(r.ok() && *r);
            ASSERT_TRUE(s->fixerPassage((*r)->num, QString::fromUtf8(p)));
        }
        const std::vector<LigneVisite> visites = {
            {0, "DUPONT", "THÉRALAB", "14", "06", "2024", ""},
            {0, "dupont", "théralab", "15", "06", "2024", "10H00"}, // today: to come
            {0, "MARTIN", "Théralab", "10", "01", "2024", ""},
            {0, "DUPONT", "Théralab", "31", "12", "2023", ""},
            {0, "DUPONT", "Théralab", "01", "01", "2025", ""},
            {0, "DUPONT", "ALPHA", "16", "06", "2024", ""},
            {0, "MARTIN", "alpha", "5", "3", "2024", ""},
            {0, "DUPONT", "ALPHA", "14", "006", "2024", ""},
            {0, "MARTIN", "ALPHA", "2", " 7", "2024", ""},
            {0, "DUPONT", "ALPHA", "06", "", "2024", ""},
            {0, "DUPONT", "REFUS", "01", "02", "2024", ""},
            {0, "MARTIN", "bêta", "20", "12", "2024", ""},
            {0, "DUPONT", "THERALAB", "01", "06", "2024", ""}, // no accent: another laboratory
        };
        ASSERT_TRUE(s->ajouterVisites(visites));
    }
    static inline const QDate kAujourdhui{2024, 6, 15};
};
CALVORA_SUR_LES_DEUX_MOTEURS(Bilan);

// The store's read, by folded name (a server gives each spelling apart): visits before
// today and in all.
std::map<QString, std::pair<int, int>> visitesParLabo(const Store::BilanLu& b)
{
    std::map<QString, std::pair<int, int>> r;
    for (const auto& v : b.visites) {
        r[plier(v.labo)].first += v.avant;
        r[plier(v.labo)].second += v.total;
    }
    return r;
}

TEST_P(Bilan, LeMagasinCompteLAnneeDuMedecinOuDeTous)
{
    remplir();
    using V = std::map<QString, std::pair<int, int>>;
    const std::array<int, 12> moisDeDupont{0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0};
    const std::array<int, 12> moisDeTous{1, 1, 1, 0, 0, 5, 1, 0, 0, 0, 0, 1};
    const struct {
        const char* cas;
        QString an, medecin;
        V visites;
        int passages;
        std::array<int, 12> mois;
        QDate jour = kAujourdhui;
    } cas[] = {
        {"un médecin, l'année en cours",
         "2024",
         "dupont",
         {{"théralab", {1, 2}}, {"alpha", {2, 3}}, {"refus", {1, 1}}, {"theralab", {1, 1}}},
         4,
         moisDeDupont},
        {"tous les médecins, l'année en cours",
         "2024",
         "",
         {{"théralab", {2, 3}}, {"alpha", {3, 5}}, {"refus", {1, 1}}, {"bêta", {0, 1}}, {"theralab", {1, 1}}},
         8,
         moisDeTous},
        // No month after December, none before January: a month that is no month is
        // still read as 0, before every day of the year.
        {"tous les médecins, en décembre",
         "2024",
         "",
         {{"théralab", {3, 3}}, {"alpha", {5, 5}}, {"refus", {1, 1}}, {"bêta", {0, 1}}, {"theralab", {1, 1}}},
         8,
         moisDeTous,
         QDate(2024, 12, 20)},
        {"un médecin, en janvier",
         "2024",
         "DUPONT",
         {{"théralab", {0, 2}}, {"alpha", {1, 3}}, {"refus", {0, 1}}, {"theralab", {0, 1}}},
         4,
         moisDeDupont,
         QDate(2024, 1, 10)},
        {"une année passée : tout est fait", "2023", "DUPONT", {{"théralab", {1, 1}}}, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"une année à venir : rien n'est fait", "2025", "", {{"théralab", {0, 1}}}, 8, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"une année sans visite", "2019", "", {}, 8, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        const auto b = s->lireBilan(c.an, c.medecin, c.jour);
        ASSERT_TRUE(b.ok()) << b.erreur().toStdString();
        EXPECT_EQ(visitesParLabo(*b), c.visites);
        EXPECT_EQ(int(b->passages.size()), c.passages);
        EXPECT_EQ(b->labos.size(), 6);
        EXPECT_EQ(b->mois, c.mois);
        const auto m = s->compterVisitesParMois(c.an, c.medecin);
        ASSERT_TRUE(m.ok()) << m.erreur().toStdString();
        EXPECT_EQ(*m, c.mois);
    }
}

// A server hands the rows over as they come: the allowances and the laboratories, then
// the year's visits once gone through. A failure of the server after the first rows is
// a failed read, never the rows it gave (the laboratories without their visits), said
// in French; the next read is served (on a new connection when it was cut). The
// failure: a day the server cannot read in the month of the day the review is made,
// which fails the statement, or cuts the connection.
TEST_P(Bilan, UnServeurQuiEchoueApresLesPremieresLignesRendUnEchec)
{
    if (!serveur())
        GTEST_SKIP() << "une base fichier donne ses lignes une à une d'elle-même";
    remplir();
    ASSERT_GE(s->ajouterVisite({0, "DUPONT", "ALPHA", "99", "06", "2024", ""}), 0);
    PGconn* c = PQconnectdb(ou.toUtf8().constData());
    const std::shared_ptr<PGconn> fermer(c, PQfinish);
    const auto executer = [&](const QByteArray& sql) {
        PGresult* r = PQexec(c, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        EXPECT_TRUE(ok) << PQresultErrorMessage(r);
        PQclear(r);
        return ok;
    };
    ASSERT_TRUE(executer("ALTER FUNCTION calvora_entier(text) RENAME TO calvora_entier_lu"));
    const struct {
        const char* cas;
        // What the server does at the day '99' (an expression it cannot fold beforehand).
        const char* echec;
        const char* dit;
    } cas[] = {
        {"une erreur du serveur", "1 / (length(t) - 2)", "division by zero"},
        {"la connexion coupée", "pg_terminate_backend(pg_backend_pid())::int + length(t)",
         "Le serveur de base de données ne peut pas être joint"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.cas);
        ASSERT_TRUE(executer(QByteArray("CREATE OR REPLACE FUNCTION calvora_entier(t text) RETURNS bigint LANGUAGE sql "
                                        "IMMUTABLE AS $$ SELECT CASE WHEN t = '99' THEN ") +
                             k.echec + " ELSE calvora_entier_lu(t) END $$"));
        const int echecs = s->nombreEchecs();
        const auto b = s->lireBilan("2024", "", kAujourdhui);
        ASSERT_FALSE(b.ok());
        EXPECT_TRUE(b.erreur().startsWith(QStringLiteral("La base de données n'a pas pu être lue :\n")))
            << b.erreur().toStdString();
        EXPECT_TRUE(b.erreur().contains(QString::fromUtf8(k.dit))) << b.erreur().toStdString();
        EXPECT_GT(s->nombreEchecs(), echecs);
        // The same store, at once: a year whose days it does not compare, then a doctor's
        // allowance.
        const auto passee = s->lireBilan("2023", "", kAujourdhui);
        ASSERT_TRUE(passee.ok()) << passee.erreur().toStdString();
        EXPECT_EQ(visitesParLabo(*passee), (std::map<QString, std::pair<int, int>>{{"théralab", {1, 1}}}));
        const auto p = s->passage("ALPHA", "DUPONT");
        ASSERT_TRUE(p.ok() && *p);
        EXPECT_EQ((*p)->passage, "4");
    }
}

// What the window shows: the lines in their order, allowances added up over the
// doctors, a refusal only where every doctor refused.
TEST_P(Bilan, LignesTrieesParLaPartDesPassagesUtilisee)
{
    remplir();
    struct Attendu {
        const char* labo;
        int faites, aVenir;
        std::optional<int> accordees;
        bool refuse, epuise;
    };
    const auto verifier = [&](const QString& medecin, const QStringList& medecins, const std::vector<Attendu>& attendu) {
        SCOPED_TRACE(medecin.toStdString());
        const auto b = s->lireBilan("2024", medecin, kAujourdhui);
        ASSERT_TRUE(b.ok()) << b.erreur().toStdString();
        const auto lignes = construireBilan(*b, medecins);
        ASSERT_EQ(lignes.size(), attendu.size());
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            const LigneBilan& l = lignes[i];
            const Attendu& a = attendu[i];
            SCOPED_TRACE(a.labo);
            // A laboratory with a card is named as the card spells it.
            EXPECT_EQ(plier(l.labo), plier(QString::fromUtf8(a.labo)));
            if (plier(l.labo) != QStringLiteral("theralab")) {
                EXPECT_EQ(l.labo, QString::fromUtf8(a.labo));
            }
            EXPECT_EQ(l.faites, a.faites);
            EXPECT_EQ(l.aVenir, a.aVenir);
            EXPECT_EQ(l.accordees, a.accordees);
            EXPECT_EQ(l.refuse, a.refuse);
            EXPECT_EQ(l.epuise(), a.epuise);
        }
    };
    verifier("DUPONT", {"DUPONT"},
             {{"Théralab", 1, 1, 2, false, true},
              {"ALPHA", 2, 1, 4, false, false},
              {"REFUS", 1, 0, 0, true, false},
              {"MOITIÉ", 0, 0, 0, true, false},
              {"THERALAB", 1, 0, {}, false, false},
              {"BÊTA", 0, 0, {}, false, false},
              {"VIDE", 0, 0, {}, false, false}});
    verifier("", {"DUPONT", "MARTIN"},
             {{"ALPHA", 3, 2, 4, false, true},
              {"Théralab", 2, 1, 5, false, false},
              {"MOITIÉ", 0, 0, 2, false, false},
              {"REFUS", 1, 0, 0, true, false},
              {"BÊTA", 0, 1, {}, false, false},
              {"THERALAB", 1, 0, {}, false, false},
              {"VIDE", 0, 0, {}, false, false}});
}

// A laboratory's line counts the visits the booking counts against its allowance, on
// either engine: names the engine takes for one laboratory (the same letters written
// composed or decomposed, a name with a soft hyphen) are one line, as they are one for
// the booking rule, or two lines where the booking rule has two.
TEST_P(Bilan, LaLigneDuLaboratoireCompteCeQueCompteLaReservation)
{
    const QString compose = QString::fromUtf8("Médica"), decompose = QStringLiteral(u"Me\u0301dica");
    const QString pharma = QStringLiteral("PHARMA"), cesure = QStringLiteral(u"PHAR\u00ADMA");
    ASSERT_GT(s->ajouterLabo(compose), 0);
    ASSERT_GT(s->ajouterLabo(pharma), 0);
    ASSERT_TRUE(s->ajouterVisites({{0, "DUPONT", compose, "02", "03", "2024", ""},
                                   {0, "DUPONT", decompose, "03", "03", "2024", ""},
                                   {0, "DUPONT", pharma, "04", "03", "2024", ""},
                                   {0, "DUPONT", cesure, "05", "03", "2024", ""}}));
    for (const QString& medecin : {QStringLiteral("DUPONT"), QString()}) {
        SCOPED_TRACE(medecin.isEmpty() ? "tous les médecins" : "un médecin");
        const auto b = s->lireBilan("2024", medecin, kAujourdhui);
        ASSERT_TRUE(b.ok()) << b.erreur().toStdString();
        const auto lignes = construireBilan(*b, {"DUPONT"});
        for (const QString& labo : {compose, pharma}) {
            SCOPED_TRACE(labo.toStdString());
            const auto n = s->compterVisitesLaboMedecinAn(labo, "DUPONT", "2024");
            ASSERT_TRUE(n.ok());
            const auto l = std::find_if(lignes.begin(), lignes.end(), [&](const LigneBilan& x) { return x.labo == labo; });
            ASSERT_NE(l, lignes.end());
            EXPECT_EQ(l->utilisees(), *n);
        }
    }
}

// A laboratory the visits name that has no card (nor any allowance) is named as its
// visits spell it, for one doctor as for all; the others as their cards spell them.
TEST_P(Bilan, UnLaboratoireSansFicheNommeCommeSesVisites)
{
    remplir();
    ASSERT_TRUE(s->ajouterVisites({{0, "MARTIN", "Sans Fiche SA", "03", "04", "2024", ""},
                                   {0, "DUPONT", "Sans Fiche SA", "04", "04", "2024", ""}}));
    for (const QString& medecin : {QStringLiteral("DUPONT"), QString()}) {
        SCOPED_TRACE(medecin.isEmpty() ? "tous les médecins" : "un médecin");
        const auto b = s->lireBilan("2024", medecin, kAujourdhui);
        ASSERT_TRUE(b.ok()) << b.erreur().toStdString();
        QStringList noms;
        for (const LigneBilan& l : construireBilan(*b, {"DUPONT", "MARTIN"}))
            if (l.utilisees() > 0)
                noms << l.labo;
        QStringList attendus = {"ALPHA", "REFUS", "Sans Fiche SA", "THERALAB", "Théralab"};
        if (medecin.isEmpty())
            attendus << "BÊTA";
        noms.sort();
        attendus.sort();
        EXPECT_EQ(noms, attendus);
    }
}

// The allowance as the booking rule reads it, one doctor's and added up.
TEST(BilanLignes, PassagesLusCommeLaRegleDeReservation)
{
    const auto lu = [](std::vector<std::tuple<const char*, const char*, QString>> passages) {
        Store::BilanLu b;
        qint64 n = 0;
        for (const auto& [l, m, p] : passages)
            b.passages.push_back({++n, QString::fromUtf8(l), QString::fromUtf8(m), p});
        b.visites = {{"A", 1, 3}};
        return b;
    };
    const struct {
        const char* cas;
        Store::BilanLu bilan;
        QStringList medecins;
        std::optional<int> accordees;
        bool refuse;
    } cas[] = {
        {"un nombre", lu({{"A", "D", "4"}}), {"D"}, 4, false},
        {"des blancs autour", lu({{"A", "D", " 3 "}}), {"D"}, 3, false},
        {"un texte qui n'est pas un nombre : refusé", lu({{"A", "D", "abc"}}), {"D"}, 0, true},
        {"jamais fixé", lu({{"A", "D", QString()}}), {"D"}, {}, false},
        {"vide", lu({{"A", "D", ""}}), {"D"}, {}, false},
        {"la première ligne du couple, comme la réservation", lu({{"A", "D", "2"}, {"a", "d", "9"}}), {"D"}, 2, false},
        {"un médecin qui n'est plus inscrit ne compte pas", lu({{"A", "D", "2"}, {"A", "X", "9"}}), {"D"}, 2, false},
        {"tous refusent", lu({{"A", "D", "0"}, {"A", "E", "0"}}), {"D", "E"}, 0, true},
        {"l'un refuse, l'autre n'a rien fixé", lu({{"A", "D", "0"}, {"A", "E", QString()}}), {"D", "E"}, 0, false},
        {"l'un refuse, l'autre n'a pas de ligne", lu({{"A", "D", "0"}}), {"D", "E"}, 0, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        const auto l = construireBilan(c.bilan, c.medecins);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].accordees, c.accordees);
        EXPECT_EQ(l[0].refuse, c.refuse);
    }
    // The part used compared exactly: 2 of 3 comes before 3 of 5, and 3 of 3 (all used)
    // before 4 of 2 only by its number of visits (both all used).
    Store::BilanLu b;
    b.visites = {{"B", 0, 3}, {"A", 0, 2}, {"C", 0, 3}, {"D", 0, 4}};
    b.passages = {{1, "A", "M", "3"}, {2, "B", "M", "5"}, {3, "C", "M", "3"}, {4, "D", "M", "2"}};
    QStringList ordre;
    for (const auto& l : construireBilan(b, {"M"}))
        ordre << l.labo + QLatin1Char(l.epuise() ? '*' : ' ');
    EXPECT_EQ(ordre, (QStringList{"D*", "C*", "A ", "B "}));
}

// The spreadsheet file read back by Python's csv module: one column per field,
// accents, quotes, semicolons and line ends inside a name kept.
TEST(BilanLignes, FichierPourTableurRelu)
{
    std::vector<LigneBilan> lignes(5);
    lignes[0] = {QStringLiteral("Laboratoires « Élan » ; Sud"), 3, 1, 4, false};
    lignes[1] = {QStringLiteral("Le \"Grand\" labo\nsite 2"), 0, 2, std::nullopt, false};
    lignes[2] = {QStringLiteral("Réfusé"), 1, 0, 0, true};
    // Names a spreadsheet would take for formulas, and run, stay text.
    lignes[3] = {QStringLiteral("=HYPERLINK(\"http://x\";\"y\")"), 1, 0, std::nullopt, false};
    lignes[4] = {QStringLiteral("@SOMME(A1)"), 1, 0, std::nullopt, false};
    const QByteArray csv = csvBilan(lignes);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // Every record ends with CR LF; the line end inside the quoted name is the name's.
    EXPECT_TRUE(csv.endsWith("\r\n"));
    EXPECT_EQ(csv.count("\r\n"), 6);
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("bilan.csv"));
    {
        QFile sortie(f);
        ASSERT_TRUE(sortie.open(QIODevice::WriteOnly));
        sortie.write(csv);
    }
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                            "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n"),
             f});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray lu = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    const std::vector<QStringList> attendu = {
        {"Laboratoire", "Visites faites", "Visites à venir", "Passages accordés", "Utilisés", "Refusé"},
        {"Laboratoires « Élan » ; Sud", "3", "1", "4", "100", "non"},
        {"Le \"Grand\" labo\nsite 2", "0", "2", "", "", "non"},
        {"Réfusé", "1", "0", "0", "", "oui"},
        {"'=HYPERLINK(\"http://x\";\"y\")", "1", "0", "", "", "non"},
        {"'@SOMME(A1)", "1", "0", "", "", "non"},
    };
    ASSERT_EQ(lu.size(), qsizetype(attendu.size()));
    for (qsizetype i = 0; i < lu.size(); ++i) {
        QStringList champs;
        for (const auto& c : lu[i].toArray())
            champs << c.toString();
        EXPECT_EQ(champs, attendu[std::size_t(i)]);
    }
}

} // namespace

namespace {
// What a store file holds, read by a connection of its own: the counts by laboratory
// and month the triggers keep (the empty BLOB of a NULL read as a text apart), and the
// same counted from the visits; the year's visits by laboratory as the review counts
// them (before the day, in all), counted from the visits.
using Comptes = std::map<std::tuple<QString, QString, QString>, qint64>;
Comptes comptes(const QString& base, const char* sql)
{
    Comptes r;
    sqlite3* db = connecter(base, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    const auto texte = [&](int i) {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL: return QStringLiteral("<NULL>");
        case SQLITE_BLOB: return QStringLiteral("<BLOB %1>").arg(sqlite3_column_bytes(st, i));
        default: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        }
    };
    while (sqlite3_step(st) == SQLITE_ROW)
        r[{texte(0), texte(1), texte(2)}] = sqlite3_column_int64(st, 3);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}
std::map<QString, std::pair<int, int>> visitesComptees(const QString& base, const QString& an, const QDate& jour)
{
    std::map<QString, std::pair<int, int>> r;
    sqlite3* db = connecter(base, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT min(Labo), sum(CASE WHEN (CAST(Mois AS INTEGER), CAST(Jour AS INTEGER)) < (?2, ?3) "
                       "THEN 1 ELSE 0 END), count(*) FROM Visite WHERE An = ?1 GROUP BY LaboCle",
                       -1, &st, nullptr);
    const QByteArray a = an.toUtf8();
    sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    const int annee = an.toInt();
    sqlite3_bind_int(st, 2, annee < jour.year() ? 13 : annee > jour.year() ? 0 : jour.month());
    sqlite3_bind_int(st, 3, annee == jour.year() ? jour.day() : 0);
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto& v = r[plier(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))))];
        v.first += sqlite3_column_int(st, 1);
        v.second += sqlite3_column_int(st, 2);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}
const char* const kComptesTenus = "SELECT An, LaboCle, Mois, Nombre FROM VisiteMois WHERE Nombre <> 0";
const char* const kComptesRefaits = "SELECT ifnull(An, X''), ifnull(LaboCle, X''), ifnull(Mois, X''), count(*) FROM "
                                    "Visite GROUP BY 1, 2, 3";

void ecrireEnDirect(const QString& base, const char* sql)
{
    sqlite3* db = connecter(base, SQLITE_OPEN_READWRITE);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "") << " : " << sql;
    sqlite3_free(msg);
    sqlite3_close(db);
}
} // namespace

// On a store file the review of every doctor reads the year's counts by laboratory and
// month that the triggers keep: after every kind of write, by this program's routines
// or by another connection (keys to mend, a NULL laboratory, month or year, a month
// rewritten, a year changed), the counts are those of the visits, and the review's
// lines those counted from the visits one by one, this year (the current month cut at
// the day), a past year and a year to come.
TEST_P(Bilan, LesComptesParMoisSuiventChaqueEcriture)
{
    if (serveur())
        GTEST_SKIP() << "un serveur compte les visites de l'année à chaque lecture";
    remplir();
    const auto accepter = [](int, const QString&) { return true; };
    const auto numero = [&](const char* labo, const char* medecin, const char* jour, const char* mois) {
        const auto v = s->visitesLaboMedecin(QString::fromUtf8(labo), QString::fromUtf8(medecin));
        for (const LigneVisite& l : v.ok() ? *v : std::vector<LigneVisite>{})
            if (l.jour == QLatin1String(jour) && l.mois == QLatin1String(mois))
                return l;
        ADD_FAILURE() << "pas de visite " << labo << " " << jour << "/" << mois;
        return LigneVisite{};
    };
    const std::vector<std::pair<const char*, std::function<void()>>> ecritures = {
        {"visites ajoutées ensemble", [] {}},
        {"une réservation",
         [&] {
             EXPECT_EQ(s->reserverVisite({0, "MARTIN", "BÊTA", "15", "06", "2024", ""}, accepter).etat,
                       Store::Reservation::Etat::Enregistree);
         }},
        {"un déplacement au mois suivant",
         [&] {
             const LigneVisite v = numero("ALPHA", "DUPONT", "16", "06");
             LigneVisite n = v;
             n.jour = QStringLiteral("02");
             n.mois = QStringLiteral("07");
             EXPECT_EQ(s->deplacerVisite(v.num, v, n, accepter).etat, Store::Deplacement::Etat::Deplacee);
         }},
        {"un déplacement à l'année suivante",
         [&] {
             const LigneVisite v = numero("REFUS", "DUPONT", "01", "02");
             LigneVisite n = v;
             n.an = QStringLiteral("2025");
             EXPECT_EQ(s->deplacerVisite(v.num, v, n, accepter).etat, Store::Deplacement::Etat::Deplacee);
         }},
        {"une visite supprimée",
         [&] {
             const LigneVisite v = numero("ALPHA", "MARTIN", "5", "3");
             EXPECT_TRUE(s->supprimerVisiteNum(v.num, v.labo, v.medecin));
         }},
        {"un laboratoire renommé",
         [&] {
             const auto l = s->laboParNom(QStringLiteral("ALPHA"));
             ASSERT_TRUE(l.ok() && *l);
             EXPECT_TRUE(s->renommerLabo((*l)->num, QStringLiteral("ALPHA"), QStringLiteral("GAMMA")));
         }},
        {"écritures d'une autre connexion",
         [&] {
             ecrireEnDirect(ou, "INSERT INTO Visite (Medecin, Labo, Jour, Mois, An) VALUES ('DUPONT', NULL, '3', '6', "
                                "'2024'), ('DUPONT', 'NEUF', '3', NULL, '2024'), ('DUPONT', 'NEUF', '20', '6', '2024'),"
                                " ('DUPONT', 'NEUF', '2', '6', NULL)");
             ecrireEnDirect(ou, "INSERT INTO Visite (Medecin, Labo, Jour, Mois, An, MedecinCle, LaboCle) VALUES "
                                "('DUPONT', 'Théralab', '1', '6', '2024', 'faux', 'faux')");
             ecrireEnDirect(ou, "UPDATE Visite SET Mois = '6' WHERE Mois = '06' AND Jour = '14'");
             ecrireEnDirect(ou, "UPDATE Visite SET An = NULL WHERE Labo = 'bêta'");
             ecrireEnDirect(ou, "UPDATE Visite SET An = '2024' WHERE An IS NULL AND Labo = 'NEUF'");
         }},
        {"un laboratoire supprimé",
         [&] {
             const auto l = s->laboParNom(QStringLiteral("REFUS"));
             ASSERT_TRUE(l.ok() && *l);
             EXPECT_TRUE(s->supprimerLabo((*l)->num, QStringLiteral("REFUS")));
         }},
        {"sa suppression annulée",
         [&] {
             const auto m = s->derniereModification(Store::posteCourant());
             ASSERT_TRUE(m.ok() && *m);
             EXPECT_EQ(s->annulerModification((*m)->num, [](const LigneVisite&, bool) { return std::nullopt; }).etat,
                       Store::Annulation::Etat::Faite);
         }},
        {"un médecin retiré", [&] { EXPECT_TRUE(s->supprimerMedecin(QStringLiteral("MARTIN"))); }},
        {"une année purgée", [&] { EXPECT_GE(s->purgerAnnee(QStringLiteral("2023")), 0); }},
    };
    for (const auto& [cas, ecrire] : ecritures) {
        SCOPED_TRACE(cas);
        ecrire();
        EXPECT_EQ(comptes(ou, kComptesTenus), comptes(ou, kComptesRefaits));
        for (const auto& [an, jour] : {std::pair{"2024", kAujourdhui}, std::pair{"2024", QDate(2024, 6, 2)},
                                       std::pair{"2023", kAujourdhui}, std::pair{"2025", kAujourdhui}}) {
            SCOPED_TRACE(std::string(an) + " " + jour.toString(Qt::ISODate).toStdString());
            const auto b = s->lireBilan(QString::fromLatin1(an), QString(), jour);
            ASSERT_TRUE(b.ok()) << b.erreur().toStdString();
            EXPECT_EQ(visitesParLabo(*b), visitesComptees(ou, QString::fromLatin1(an), jour));
        }
    }
    // Nothing was left at 0 but what the mended keys leave.
    EXPECT_FALSE(comptes(ou, kComptesTenus).empty());
}

// A store of the version before the counts gets them made from its visits when it is
// brought to this version's format; a repair counts them again, whatever they had
// become, and so does the copy that rebuilds a store from its tables.
TEST_P(Bilan, LesComptesParMoisRefaitsALaMiseAuFormatEtALaReparation)
{
    if (serveur())
        GTEST_SKIP() << "un serveur compte les visites de l'année à chaque lecture";
    remplir();
    s.reset();
    ecrireEnDirect(ou, "DROP TRIGGER Visite_Mois_Ajout; DROP TRIGGER Visite_Mois_Maj; DROP TRIGGER "
                       "Visite_Mois_Suppression; DROP TABLE VisiteMois");
    EXPECT_TRUE(Store::formatAnterieur(ou));
    QString erreur;
    EXPECT_FALSE(Store::ouvrir(ou, &erreur)) << "ouverte sans mise au format";
    s = Store::ouvrir(ou, &erreur, Store::Format::Mettre);
    ASSERT_TRUE(s) << erreur.toStdString();
    EXPECT_EQ(comptes(ou, kComptesTenus), comptes(ou, kComptesRefaits));
    EXPECT_EQ(comptes(ou, kComptesTenus).size(), 12u);

    const QString copie = d.filePath(QStringLiteral("copie.mdb"));
    ASSERT_TRUE(s->recopierTablesVers(copie)) << s->derniereErreur().toStdString();
    EXPECT_EQ(comptes(copie, kComptesTenus), comptes(ou, kComptesRefaits));

    s.reset();
    ecrireEnDirect(ou, "UPDATE VisiteMois SET Nombre = Nombre + 5; INSERT INTO VisiteMois VALUES ('2024', 'fantome', "
                       "'1', 3)");
    const ResultatReparation r = reparerEtCompacterBase(d.path());
    ASSERT_EQ(r.etat, ResultatReparation::Etat::Terminee) << r.message.toStdString();
    EXPECT_EQ(comptes(ou, kComptesTenus), comptes(ou, kComptesRefaits));
    s = Store::ouvrir(ou, &erreur);
    ASSERT_TRUE(s) << erreur.toStdString();
    const auto b = s->lireBilan(QStringLiteral("2024"), QString(), kAujourdhui);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(visitesParLabo(*b), visitesComptees(ou, QStringLiteral("2024"), kAujourdhui));

    // The indexes of the version before (the year's by laboratory first, none on the
    // counts by month) are made anew at the next opening, without a format's question:
    // the review reads through them.
    s.reset();
    ecrireEnDirect(ou, "DROP INDEX VisiteMois_Mois; DROP INDEX Visite_An; CREATE INDEX Visite_An ON Visite(An, LaboCle, "
                       "Mois, Jour)");
    EXPECT_FALSE(Store::formatAnterieur(ou));
    s = Store::ouvrir(ou, &erreur);
    ASSERT_TRUE(s) << erreur.toStdString();
    {
        sqlite3* db = connecter(ou, SQLITE_OPEN_READONLY);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('Visite_An', "
                                         "'VisiteMois_Mois') AND sql LIKE '%(An, Mois, %'", -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 2);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    const auto apres = s->lireBilan(QStringLiteral("2024"), QString(), kAujourdhui);
    ASSERT_TRUE(apres.ok());
    EXPECT_EQ(visitesParLabo(*apres), visitesComptees(ou, QStringLiteral("2024"), kAujourdhui));
}

// The review of every doctor on a store file is read in two steps (the year's counts,
// then the current month by day): another workstation booking a visit in between must
// not be counted in one and not the other (a visit made whose total is one short). The
// other workstation writes, at once without waiting for a lock, as the second read
// starts; the review then equals the visits the store holds after, counted one by one.
TEST_P(Bilan, UneReservationEntreSesLecturesNeFaussePasLeBilan)
{
    if (serveur())
        GTEST_SKIP() << "un serveur lit le bilan en une instruction";
    remplir();
    bool ecrite = false;
    Store::observerPlans([&](const QString& instruction, const QStringList&) {
        if (!instruction.contains(QLatin1String("AND Mois = ? AND CAST(Jour")))
            return;
        sqlite3* db = connecter(ou, SQLITE_OPEN_READWRITE);
        sqlite3_busy_timeout(db, 0);
        ecrite = sqlite3_exec(db, "INSERT INTO Visite (Medecin, Labo, Jour, Mois, An) VALUES ('DUPONT', 'ALPHA', '2', "
                                  "'06', '2024')",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
    });
    const auto b = s->lireBilan(QStringLiteral("2024"), QString(), kAujourdhui);
    Store::observerPlans({});
    ASSERT_TRUE(b.ok()) << b.erreur().toStdString();
    EXPECT_EQ(visitesParLabo(*b), visitesComptees(ou, QStringLiteral("2024"), kAujourdhui)) << "écrite : " << ecrite;
    // Read again, the booking is there.
    const auto apres = s->lireBilan(QStringLiteral("2024"), QString(), kAujourdhui);
    ASSERT_TRUE(apres.ok());
    EXPECT_EQ(visitesParLabo(*apres), visitesComptees(ou, QStringLiteral("2024"), kAujourdhui));
}
