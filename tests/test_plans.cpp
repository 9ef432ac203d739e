// Every lookup of the store reads through the index made for it, whether the store has
// the engine's statistics or not (the program's stores are made without them, and
// older stores never get them), on a practice shaped like a real one: ten doctors,
// twenty years, a fifth of the laboratories getting four fifths of the visits.
#include "store/Store.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <set>
#include <sqlite3.h>

using namespace calvora;

namespace {

constexpr int kMedecins = 10;
constexpr int kLabos = 300;
constexpr int kVisites = 40000;
constexpr int kProduits = 6000;

QString medecin(int i)
{
    return QStringLiteral("MEDECIN %1").arg(i, 2, 10, QLatin1Char('0'));
}
QString labo(int i)
{
    return QStringLiteral("LABO %1").arg(i, 4, 10, QLatin1Char('0'));
}
QString delegue(int i)
{
    return QStringLiteral("DELEGUE %1").arg(i, 4, 10, QLatin1Char('0'));
}

void executer(sqlite3* db, const char* sql)
{
    char* m = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &m), SQLITE_OK) << sql << ": " << (m ? m : "");
}

// The practice, written once by the engine alone (the program's keys included).
void genererPratique(const QString& chemin)
{
    ASSERT_TRUE(Store::creer(chemin));
    sqlite3* db = connecter(chemin, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db);
    executer(db, "PRAGMA synchronous=OFF; BEGIN");
    quint64 graine = 7;
    const auto alea = [&](int n) {
        graine = graine * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((graine >> 33) % quint64(n));
    };
    const auto inserer = [&](const char* sql, const QStringList& valeurs) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (int i = 0; i < valeurs.size(); ++i) {
            const QByteArray u = valeurs[i].toUtf8();
            sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
    };
    for (int l = 0; l < kLabos; ++l) {
        inserer("INSERT INTO Labo (Labo, Nom, LaboCle, NomCle) VALUES (?1, ?2, fr_cle(?1), fr_cle(?2))",
                {labo(l), delegue(l)});
        for (int m = 0; m < kMedecins; ++m)
            inserer("INSERT INTO Passage (Labo, Medecin, Passage, LaboCle, MedecinCle) VALUES (?1, ?2, '4', "
                    "fr_cle(?1), fr_cle(?2))",
                    {labo(l), medecin(m)});
    }
    const QDate debut(2006, 1, 1);
    for (int i = 0; i < kVisites; ++i) {
        const QDate d = debut.addDays(alea(20 * 365));
        // Four visits in five go to the first fifth of the laboratories.
        const int l = alea(5) < 4 ? alea(kLabos / 5) : alea(kLabos);
        inserer("INSERT INTO Visite (Medecin, Labo, Jour, Mois, An, Heure, MedecinCle, LaboCle) VALUES (?1, ?2, ?3, "
                "?4, ?5, '', fr_cle(?1), fr_cle(?2))",
                {medecin(alea(kMedecins)), labo(l), QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')),
                 QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')), QString::number(d.year())});
    }
    for (int i = 0; i < kProduits; ++i) {
        const int l = alea(kLabos);
        inserer("INSERT INTO Produit (Medecin, Labo, Delegue, Date, Produit, MedecinCle, LaboCle, DelegueCle) "
                "VALUES (?1, ?2, ?3, ?4, ?5, fr_cle(?1), fr_cle(?2), fr_cle(?3))",
                {medecin(alea(kMedecins)), labo(l), delegue(l), debut.addDays(alea(20 * 365)).toString(Qt::ISODate),
                 QStringLiteral("Produit %1\n").arg(alea(500))});
    }
    executer(db, "COMMIT");
    sqlite3_close(db);
}

// What a lookup may read: for each table, the indexes made for it (its rows by
// number need none); the tables it reads whole, when reading them whole is its point.
struct Lecture {
    const char* nom;
    std::function<void(Store&)> faire;
    std::map<QString, std::set<QString>> index;
    std::set<QString> parcourues = {};
    // For the statement holding the first text, what its plan must say: the index read
    // within a range of its key, not from its start.
    std::pair<QString, QString> borne = {};
};

const std::vector<Lecture>& lectures()
{
    const QString m = medecin(3), l = labo(7);
    static const std::vector<Lecture> t = {
        {"fiche d'un laboratoire par son nom", [=](Store& s) { (void)s.laboParNom(l); }, {{"Labo", {"Labo_Labo"}}}},
        {"fiche d'un laboratoire par son numéro", [](Store& s) { (void)s.laboParNum(5); }, {}},
        {"laboratoires d'un délégué", [](Store& s) { (void)s.labosParDelegue(QStringLiteral(" delegue 0007 ")); },
         {{"Labo", {"Labo_Nom"}}}},
        {"tous les laboratoires", [](Store& s) { (void)s.labos(); }, {}, {"Labo"}},
        {"les noms des laboratoires", [](Store& s) { (void)s.nomsLabos(); }, {}, {"Labo"}},
        {"tous les délégués", [](Store& s) { (void)s.nomsDelegues(); }, {}, {"Labo"}},
        {"visites d'un médecin", [=](Store& s) { (void)s.visitesMedecin(m); }, {{"Visite", {"Visite_Medecin_An_Mois"}}}},
        {"mois d'un médecin (aperçu)", [=](Store& s) { (void)s.visitesMois(m, "2020", "03"); },
         {{"Visite", {"Visite_Medecin_An_Mois"}}}},
        {"visites par jour du mois (grille)", [=](Store& s) { (void)s.compterVisitesParJour(m, "2020", "03"); },
         {{"Visite", {"Visite_Medecin_An_Mois"}}}},
        {"jour d'un médecin (clic sur un jour)", [=](Store& s) { (void)s.visitesJour(m, "05", "03", "2020"); },
         {{"Visite", {"Visite_Medecin_An_Mois"}}}},
        {"visites d'un laboratoire avec un médecin", [=](Store& s) { (void)s.visitesLaboMedecin(l, m); },
         {{"Visite", {"Visite_Labo_Medecin"}}}},
        {"visites du jour d'un médecin", [=](Store& s) { (void)s.visitesMedecinDuJour(m, QDate(2020, 3, 5)); },
         {{"Visite", {"Visite_Medecin_Date"}}}},
        // A page deep down the history (its oldest year) reads from that date on, the
        // index bounded by the year, not through every newer visit of the doctor.
        {"historique d'un médecin (une page)",
         [=](Store& s) {
             std::vector<Store::CleDate> cles;
             (void)s.visitesMedecinAvant(m, {2020, 3, 5}, 80, &cles);
         },
         {{"Visite", {"Visite_Medecin_Date"}}}, {}, {" < (", "MedecinCle=? AND <expr><"}},
        {"historique d'un médecin (sa page la plus ancienne)",
         [=](Store& s) {
             std::vector<Store::CleDate> cles;
             (void)s.visitesMedecinAvant(m, {2006, 2, 1}, 80, &cles);
         },
         {{"Visite", {"Visite_Medecin_Date"}}}, {}, {" < (", "MedecinCle=? AND <expr><"}},
        // Read from its end, the history's oldest page reads from the doctor's first
        // entry; a page above it, at the oldest depth or the newest, from its date on.
        {"historique d'un médecin depuis sa fin (sa page la plus ancienne)",
         [=](Store& s) {
             std::vector<Store::CleDate> cles;
             (void)s.visitesMedecinApres(m, std::nullopt, 80, &cles);
         },
         {{"Visite", {"Visite_Medecin_Date"}}}},
        {"historique d'un médecin depuis sa fin (une page vers le haut, au plus ancien)",
         [=](Store& s) {
             std::vector<Store::CleDate> cles;
             (void)s.visitesMedecinApres(m, Store::CleDate{2006, 2, 1}, 80, &cles);
         },
         {{"Visite", {"Visite_Medecin_Date"}}}, {}, {" > (", "MedecinCle=? AND <expr>>"}},
        {"historique d'un médecin depuis sa fin (une page vers le haut, au plus récent)",
         [=](Store& s) {
             std::vector<Store::CleDate> cles;
             (void)s.visitesMedecinApres(m, Store::CleDate{2020, 3, 5}, 80, &cles);
         },
         {{"Visite", {"Visite_Medecin_Date"}}}, {}, {" > (", "MedecinCle=? AND <expr>>"}},
        {"historique d'un médecin : ses lignes comptées",
         [=](Store& s) { (void)s.compterVisitesMedecinAvant(m, {2020, 3, 5}); }, {{"Visite", {"Visite_Medecin_Date"}}},
         {}, {" >= (", "MedecinCle=? AND <expr>>"}},
        {"visites de l'année d'un laboratoire", [=](Store& s) { (void)s.compterVisitesLaboMedecinAn(l, m, "2020"); },
         {{"Visite", {"Visite_Labo_Medecin"}}}},
        {"visite déjà prise", [=](Store& s) { (void)s.visiteExiste({0, m, l, "05", "03", "2020", ""}); },
         {{"Visite", {"Visite_Labo_Medecin"}}}},
        {"réserver une visite",
         [=](Store& s) { (void)s.reserverVisite({0, m, l, "06", "03", "2020", ""}, [](int, const QString&) { return true; }); },
         {{"Visite", {"Visite_Labo_Medecin"}}, {"Passage", {"Passage_Labo_Medecin"}}}},
        {"supprimer une visite", [=](Store& s) { (void)s.supprimerVisite("06", "03", "2020", l, m); },
         {{"Visite", {"Visite_Labo_Medecin", "Visite_Medecin_An_Mois"}}}},
        {"supprimer une visite par son numéro", [=](Store& s) { (void)s.supprimerVisiteNum(12, l, m); }, {}},
        {"droit de passage", [=](Store& s) { (void)s.passage(l, m); }, {{"Passage", {"Passage_Labo_Medecin"}}}},
        {"accorder des passages", [=](Store& s) { (void)s.accorderPassages(8, {m, medecin(4)}, "3"); },
         {{"Passage", {"Passage_Labo_Medecin"}}}},
        {"tous les passages", [](Store& s) { (void)s.passages(); }, {}, {"Passage"}},
        {"médecins nommés", [](Store& s) { (void)s.medecinsNommes(); }, {}, {"Visite", "Passage"}},
        {"produits d'une visite", [=](Store& s) { (void)s.produitVisite(l, m, QDate(2020, 3, 5)); },
         {{"Produit", {"Produit_Medecin_Labo_Date"}}}},
        {"produits d'un médecin", [=](Store& s) { (void)s.produitsMedecin(m); },
         {{"Produit", {"Produit_Medecin_Date", "Produit_Medecin_Labo_Date"}}}},
        {"historique des produits (une page, la suivante)",
         [=](Store& s) {
             QStringList dates;
             (void)s.produitsMedecinAvant(m, QString(), 60, &dates);
             (void)s.produitsMedecinAvant(m, QStringLiteral("2015-01-01"), 60, &dates);
         },
         {{"Produit", {"Produit_Medecin_Date"}}}},
        // Its last page, which ends with the rows without a date.
        {"historique des produits (la dernière page)",
         [=](Store& s) {
             QStringList dates;
             (void)s.produitsMedecinAvant(m, QStringLiteral("2001-01-01"), 60, &dates);
         },
         {{"Produit", {"Produit_Medecin_Date"}}}, {}, {"Date < ?", "MedecinCle=? AND Date<?"}},
        {"historique des produits depuis sa fin (la plus ancienne page)",
         [=](Store& s) {
             QStringList dates;
             (void)s.produitsMedecinApres(m, std::nullopt, 60, &dates);
         },
         {{"Produit", {"Produit_Medecin_Date"}}}},
        {"historique des produits depuis sa fin (une page vers le haut, au plus ancien, au plus récent)",
         [=](Store& s) {
             QStringList dates;
             (void)s.produitsMedecinApres(m, QStringLiteral("2001-01-01"), 60, &dates);
             (void)s.produitsMedecinApres(m, QStringLiteral("2020-01-01"), 60, &dates);
         },
         {{"Produit", {"Produit_Medecin_Date"}}}, {}, {"Date > ?", "MedecinCle=? AND Date>?"}},
        {"historique des produits : ses lignes comptées", [=](Store& s) { (void)s.compterProduitsMedecin(m); },
         {{"Produit", {"Produit_Medecin_Date", "Produit_Medecin_Labo_Date"}}}},
        {"produits par délégué", [=](Store& s) { (void)s.produitsDelegue(delegue(7), m); },
         {{"Produit", {"Produit_Delegue_Medecin"}}}},
        {"produits par laboratoire", [=](Store& s) { (void)s.produitsLabo(l, m); },
         {{"Produit", {"Produit_Medecin_Labo_Date"}}}},
        {"produits par médicament", [=](Store& s) { (void)s.chercherProduits(QStringLiteral("produit 12"), m); },
         {{"Produit", {"Produit_Medecin_Date"}}}},
        {"tous les produits", [](Store& s) { (void)s.produits(); }, {}, {"Produit"}},
        {"supprimer un produit", [](Store& s) { (void)s.supprimerProduit(40); }, {}},
        {"ajouter un laboratoire", [](Store& s) { (void)s.ajouterLabo(QStringLiteral("NOUVEAU")); },
         {{"Labo", {"Labo_Labo"}}}},
        {"renommer un laboratoire", [](Store& s) { (void)s.renommerLabo(10, labo(9), QStringLiteral("RENOMME")); },
         {{"Labo", {"Labo_Labo"}}, {"Visite", {"Visite_Labo_Medecin"}}, {"Passage", {"Passage_Labo_Medecin"}}}},
        {"supprimer un laboratoire", [](Store& s) { (void)s.supprimerLabo(12, labo(11)); },
         {{"Visite", {"Visite_Labo_Medecin"}}, {"Passage", {"Passage_Labo_Medecin"}}}},
        {"supprimer un médecin", [](Store& s) { (void)s.supprimerMedecin(medecin(9)); },
         {{"Visite", {"Visite_Medecin_An_Mois", "Visite_Medecin_Date"}}, {"Passage", {"Passage_Medecin"}}}},
        {"bilan de l'année d'un médecin", [=](Store& s) { (void)s.lireBilan("2020", m, QDate(2020, 6, 15)); },
         {{"Visite", {"Visite_Medecin_An_Mois"}}, {"Passage", {"Passage_Medecin"}}}, {"Labo"}},
        {"bilan de l'année de tous les médecins", [](Store& s) { (void)s.lireBilan("2020", "", QDate(2020, 6, 15)); },
         {{"Visite", {"Visite_An", "Visite_Labo_Medecin"}}, {"VisiteMois", {"PRIMARY KEY", "VisiteMois_Mois"}}},
         {"Labo", "Passage"}},
        {"visites par mois d'un médecin", [=](Store& s) { (void)s.compterVisitesParMois("2020", m); },
         {{"Visite", {"Visite_Medecin_An_Mois"}}}},
        {"visites par mois de tous les médecins", [](Store& s) { (void)s.compterVisitesParMois("2020", ""); },
         {{"VisiteMois", {"VisiteMois_Mois"}}}},
        // The queue of the publication holds what the purge's own deletions queued.
        {"purger une année", [](Store& s) { (void)s.purgerAnnee(QStringLiteral("2007")); },
         {{"Visite", {"Visite_An"}}, {"VisiteMois", {"PRIMARY KEY", "VisiteMois_Mois"}}},
         {"APublier"}},
        // The walk of the book reads its visits by number, whatever its size; the count of
        // what waits reads the window's years only. The queue is short; the notes of what
        // the server holds are read whole when the publication is set.
        // The journal: a move reads the visit by its number and its day's index; the
        // journal's window reads the newest changes first (the table in its order, a
        // limit); an undo reads its change's rows by their index.
        {"déplacer une visite",
         [=](Store& s) {
             (void)s.deplacerVisite(12, {12, m, l, "05", "03", "2020", ""}, {12, m, l, "06", "03", "2020", ""},
                                    [](int, const QString&) { return true; });
         },
         {{"Visite", {"Visite_Labo_Medecin"}}, {"Passage", {"Passage_Labo_Medecin"}},
          {"Produit", {"Produit_Medecin_Labo_Date"}}}},
        {"journal des modifications, filtré et non",
         [=](Store& s) {
             (void)s.modifications({}, 100);
             Store::FiltreJournal f;
             f.medecin = m;
             (void)s.modifications(f, 100);
             (void)s.derniereModification(QStringLiteral("ACCUEIL"));
         },
         {}, {"m"}},
        {"annuler une modification",
         [](Store& s) { (void)s.annulerModification(1, [](const LigneVisite&, bool) { return std::nullopt; }); },
         {{"Labo", {"Labo_Labo"}}}},
        {"publication : la file et le parcours du livre",
         [](Store& s) {
             (void)s.fixerReglagePublie(QStringLiteral("essai"), QDate(2020, 1, 1));
             (void)s.prendreDuLivre(500);
             (void)s.compterAPublier();
             (void)s.visitesAPublier(32);
         },
         {{"Visite", {"Visite_An"}}}, {"APublier", "Publiee", "PublicationEtat"}},
    };
    return t;
}

// What is wrong with the plan of one statement, for the lookup l; empty when nothing is.
QStringList fautes(const Lecture& l, const QString& instruction, const QStringList& plan)
{
    static const QRegularExpression etape(
        QStringLiteral("^(SEARCH|SCAN) (\\w+)(?: USING (?:COVERING )?INDEX (\\w+)| USING (INTEGER PRIMARY KEY)| USING "
                       "(PRIMARY KEY))?"));
    QStringList r;
    if (!l.borne.first.isEmpty() && instruction.contains(l.borne.first) &&
        std::none_of(plan.begin(), plan.end(), [&](const QString& ligne) { return ligne.contains(l.borne.second); }))
        r << QStringLiteral("ne borne pas sa lecture (« %1 » attendu dans « %2 ») pour « %3 »")
                 .arg(l.borne.second, plan.join(QStringLiteral(" / ")), instruction);
    for (const QString& ligne : plan) {
        const auto e = etape.match(ligne);
        if (!e.hasMatch())
            continue;
        // A table without rowid is its primary key's index.
        const QString table = e.captured(2), index = e.captured(3).isEmpty() ? e.captured(5) : e.captured(3);
        // Every write of the book notes its change: the change's rows are read back by
        // their index to say it, and a purge forgets the year's changes by theirs.
        static const std::map<QString, std::set<QString>> journal{
            {QStringLiteral("Journal"), {QStringLiteral("Journal_Modification")}},
            {QStringLiteral("Modification"), {QStringLiteral("Modification_An"), QStringLiteral("Modification_Annule")}},
            // Whether a change was undone: by the index of what undid it.
            {QStringLiteral("a"), {QStringLiteral("Modification_Annule")}}};
        if (journal.count(table) && journal.at(table).count(index))
            continue;
        const bool parNumero = !e.captured(4).isEmpty();
        if (e.captured(1) == QLatin1String("SCAN") && !l.parcourues.count(table))
            r << QStringLiteral("lit toute la table %1 (« %2 ») pour « %3 »").arg(table, ligne, instruction);
        else if (!index.isEmpty() && !l.parcourues.count(table) &&
                 (!l.index.count(table) || !l.index.at(table).count(index)))
            r << QStringLiteral("lit %1 par l'index %2 (« %3 ») pour « %4 »").arg(table, index, ligne, instruction);
        else if (e.captured(1) == QLatin1String("SEARCH") && index.isEmpty() && !parNumero)
            r << QStringLiteral("cherche dans %1 sans index (« %2 »)").arg(table, ligne);
    }
    return r;
}

// The statistics a store may hold: none (as the program makes a store), those the
// program gathers itself (a sample of each index), those of a whole analysis (another
// tool's).
enum class Statistiques { Aucune, Echantillon, Completes };

class Plans : public ::testing::TestWithParam<Statistiques> {
protected:
    static void SetUpTestSuite()
    {
        dossier_ = new QTemporaryDir;
        genererPratique(dossier_->filePath(QStringLiteral("modele.mdb")));
    }
    static void TearDownTestSuite()
    {
        delete dossier_;
        dossier_ = nullptr;
    }
    void TearDown() override { Store::observerPlans({}); }
    static QTemporaryDir* dossier_;
};
QTemporaryDir* Plans::dossier_ = nullptr;

TEST_P(Plans, ChaqueRechercheLitSonIndex)
{
    const Statistiques statistiques = GetParam();
    const QString chemin = dossier_->filePath(QStringLiteral("pratique-%1.mdb").arg(int(statistiques)));
    QFile::remove(chemin);
    ASSERT_TRUE(QFile::copy(dossier_->filePath(QStringLiteral("modele.mdb")), chemin));
    {
        sqlite3* db = connecter(chemin, SQLITE_OPEN_READWRITE);
        executer(db, statistiques == Statistiques::Aucune        ? "DROP TABLE IF EXISTS sqlite_stat1"
                     : statistiques == Statistiques::Echantillon ? "PRAGMA analysis_limit=400; ANALYZE"
                                                                 : "PRAGMA analysis_limit=0; ANALYZE");
        sqlite3_close(db);
    }
    auto s = Store::ouvrir(chemin);
    ASSERT_TRUE(s);
    if (statistiques == Statistiques::Aucune) {
        // The opening may have gathered some: the case is a store without any.
        sqlite3* db = connecter(chemin, SQLITE_OPEN_READWRITE);
        executer(db, "DROP TABLE IF EXISTS sqlite_stat1");
        sqlite3_close(db);
    }
    for (const Lecture& l : lectures()) {
        SCOPED_TRACE(l.nom);
        int vues = 0;
        QStringList r;
        Store::observerPlans([&](const QString& instruction, const QStringList& plan) {
            ++vues;
            r << fautes(l, instruction, plan);
        });
        l.faire(*s);
        Store::observerPlans({});
        EXPECT_GT(vues, 0) << "aucune instruction vue";
        EXPECT_TRUE(r.isEmpty()) << r.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(, Plans,
                         ::testing::Values(Statistiques::Aucune, Statistiques::Echantillon, Statistiques::Completes),
                         [](const auto& i) {
                             return i.param == Statistiques::Aucune        ? "SansStatistiques"
                                    : i.param == Statistiques::Echantillon ? "StatistiquesDuProgramme"
                                                                           : "StatistiquesCompletes";
                         });

} // namespace
