// The main window on a large practice's data, timed as a user meets it. Not a test:
// built with -DCALVORA_BENCHMARKS=ON and run by hand:
//
//   build/outils/bench_fenetre [visites...]     (default: 50000 500000 2000000)
//
//   options: --statistiques   the store with the engine's statistics (a full ANALYZE);
//                             without it, the store has none, as the program makes it
//            --affichage :N   also under X11 (xcb) on that display, after offscreen
//            --peinture naturelle  each interaction followed by the repaint of what it
//                             changed only, not of the whole window (an upper bound)
//            --serveur "…"    also on a PostgreSQL server
//            --bilan          the year's review's reads only (Options > Bilan de l'année)
//            --historique     the doctor's two history lists only (next batch, End)
//            --serveur-garde  with --serveur: the year's review on the server's database
//                             of an earlier run, not made again
//
// For each size a store is generated once, deterministically, under
// $TMPDIR/calvora-bench/<visites>[-statistiques] (10 doctors, 2,000 laboratories with
// full cards, numbered in the order entered, not their names', an allowance for every
// pair, the visits over 20 years, a fifth of the laboratories getting four fifths of
// them, 100,000 product rows, a 10,000-line Medoc.txt with a tenth of it appended at its
// end as the program adds, absences and caps per doctor), then reused. The program gathers statistics
// itself as it closes a store: without --statistiques they are taken away before each
// measure.
//
// Each figure is a median of wall time and, beside it, of the process's CPU time: on a
// busy machine the wall time swings with the other processes, the CPU time much less,
// and the ratios are taken on it. Each interaction goes through
// the window's controls, repaint included; beside it, the reads of the rows it shows
// are timed with bare prepared SQLite statements. One table per size: interaction,
// median, worst, floor (bare reads), ratio, peak memory of the process so far.
#include "agenda/Bilan.h"
#include "agenda/FrmBilan.h"
#include "agenda/Calendrier.h"
#include "agenda/Dates.h"
#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "pages/ListesUi.h"
#include "common/Horloge.h"
#include "doctors/Medecins.h"
#include "labs/FrmDM.h"
#include "mainwindow/ColonneListes.h"
#include "mainwindow/FrmLabo.h"
#include "products/BoiteSimple.h"
#include "products/PageProduits.h"
#include "products/Produits.h"
#include "store/RepertoireDonnees.h"
#include "store/ServeurPg.h"
#include "store/Store.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <libpq-fe.h>
#include <map>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <map>
#include <ctime>
#include <unistd.h>

#include "EcranHorsEcran.h"

#ifdef CALVORA_BENCH_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

using namespace calvora;

namespace {

constexpr int kMedecins = 10;
constexpr int kLabos = 2000;
constexpr int kProduits = 100000;
constexpr int kMedicaments = 10000;
constexpr int kAnnees = 20;

QString nomMedecin(int i)
{
    return QStringLiteral("MEDECIN %1").arg(i + 1, 2, 10, QLatin1Char('0'));
}
QString nomLabo(int i)
{
    return QStringLiteral("LABO %1").arg(i + 1, 4, 10, QLatin1Char('0'));
}
QString nomDelegue(int i)
{
    return QStringLiteral("DELEGUE %1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

// Every answer yes, every input the first proposal (or reponse when set): the benchmark
// never waits for a box.
class DialoguesMuets : public Dialogues {
public:
    QString reponse;
    Reponse afficher(const Message& m) override
    {
        if (qEnvironmentVariableIsSet("CALVORA_BENCH_MESSAGES"))
            std::fprintf(stderr, "[%s]\n", qPrintable(m.texte));
        return m.boutons == Boutons::Ok ? Reponse::Ok : Reponse::Oui;
    }
    std::optional<QString> saisir(const Saisie& s) override { return reponse.isEmpty() ? s.defaut : reponse; }
    QString choisirDossier(const QString&, const QString&) override { return {}; }
    QString choisirFichier(const QString&, const QString&, const QString&) override { return {}; }
    bool ouvrirAdresse(const QUrl&) override { return true; }
    bool lancerProgramme(const QString&, const QStringList&) override { return true; }
    void apercuAvantImpression(const QString&, const QString&, const QString&) override {}
};

long memoireCreteKo()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// A small deterministic generator (the same data at every run).
QString nomMedicament(int i)
{
    return QStringLiteral("Medicament %1 comprimé").arg(i, 5, 10, QLatin1Char('0'));
}

struct Alea {
    quint64 s;
    int operator()(int n)
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((s >> 33) % quint64(n));
    }
};

// --statistiques: the store with the engine's statistics.
bool g_statistiques = false;
// Under X11 (the run made again by --affichage), not offscreen.
bool g_xcb = false;

void executer(sqlite3* db, const char* sql)
{
    char* m = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &m) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, m);
        std::exit(2);
    }
}

// A catalogue as the program leaves it: the names it was started with in order, then
// those the practice added over the years, each appended at the end of the file (about
// one in ten, in the order they were added), never sorted in.
QStringList catalogueCommeLaisse(const QStringList& tries, quint64 graine)
{
    Alea a{graine};
    QStringList debut, ajoutes;
    for (const QString& n : tries)
        (a(10) == 0 ? ajoutes : debut) << n;
    for (qsizetype i = ajoutes.size() - 1; i > 0; --i)
        ajoutes.swapItemsAt(i, a(int(i + 1)));
    return debut + ajoutes;
}

// The laboratories numbered in the order a practice entered them over the years, not
// in their names' order: the rows are read in the order of their numbers, and a list
// read in order would be sorted for nothing.
void numeroterCommeSaisis(sqlite3* db)
{
    std::vector<int> ordre(kLabos);
    std::iota(ordre.begin(), ordre.end(), 0);
    Alea a{7};
    for (int i = kLabos - 1; i > 0; --i)
        std::swap(ordre[std::size_t(i)], ordre[std::size_t(a(i + 1))]);
    executer(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Labo SET Num = ?1 WHERE LaboCle = fr_cle(?2)", -1, &st, nullptr);
    // Negative first, so that no number is taken twice on the way.
    for (int k = 0; k < kLabos; ++k) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, -(k + 1));
        const QByteArray u = nomLabo(ordre[std::size_t(k)]).toUtf8();
        sqlite3_bind_text(st, 2, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    executer(db, "UPDATE Labo SET Num = -Num; COMMIT");
}

QStringList medicamentsTries()
{
    QStringList r;
    for (int i = 0; i < kMedicaments; ++i)
        r << nomMedicament(i);
    return r;
}

// The practice's files; the store is made once per size.
void generer(const QString& donnees, int visites)
{
    // A practice generated by an earlier form of this program is made again, or brought
    // to this form when only its laboratories' numbers and its catalogue's order differ.
    const QString marque = QDir(donnees).filePath(QStringLiteral("generation"));
    const QByteArray generation = g_statistiques ? QByteArrayLiteral("4s") : QByteArrayLiteral("4");
    const QByteArray precedente = g_statistiques ? QByteArrayLiteral("3s") : QByteArrayLiteral("3");
    const QString base = QDir(donnees).filePath(kBase);
    {
        QFile m(marque);
        const QByteArray lue = QFile::exists(base) && m.open(QIODevice::ReadOnly) ? m.readAll() : QByteArray();
        m.close();
        if (lue == generation) {
            // Brought to this version's tables as the program's start does (the year's
            // counts by month made from the visits).
            if (Store::formatAnterieur(base))
                (void)Store::ouvrir(base, nullptr, Store::Format::Mettre);
            return;
        }
        if (lue == precedente) {
            sqlite3* db = connecter(base, SQLITE_OPEN_READWRITE);
            numeroterCommeSaisis(db);
            sqlite3_close(db);
            ecrireLignes(QDir(donnees).filePath(QStringLiteral("Medoc.txt")), catalogueCommeLaisse(medicamentsTries(), 11));
            if (m.open(QIODevice::WriteOnly))
                m.write(generation);
            return;
        }
    }
    QDir(donnees).removeRecursively();
    QDir().mkpath(donnees);
    std::printf("génération de %d visites dans %s…\n", visites, qPrintable(donnees));
    std::fflush(stdout);
    const QString partiel = base + QStringLiteral(".generation");
    QFile::remove(partiel);
    Store::creer(partiel);
    sqlite3* db = connecter(partiel, SQLITE_OPEN_READWRITE);
    executer(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; BEGIN");
    Alea a{42};
    const auto lier = [](sqlite3_stmt* st, int i, const QString& v) {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    };
    const auto preparer = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
            std::exit(2);
        }
        return st;
    };
    sqlite3_stmt* labo =
        preparer("INSERT INTO Labo (Labo, Nom, Tel, TelP, Email, Adresse, CommuneVM, Url, Budget, Mdp, "
                 "Laboratoire, LaboCle, NomCle) VALUES (?1, ?2, '01 23 45 67 89', '06 12 34 56 78', "
                 "'contact@labo.fr', '12 rue des Lilas\r\n75012 Paris', 'Vincennes', "
                 "'https://www.labo.fr', 'identifiant', 'secret', ?3, fr_cle(?1), fr_cle(?2))");
    for (int i = 0; i < kLabos; ++i) {
        sqlite3_reset(labo);
        lier(labo, 1, nomLabo(i));
        lier(labo, 2, nomDelegue(i));
        lier(labo, 3, QStringLiteral("Notes sur le laboratoire %1 :\r\nà revoir en mars.").arg(i));
        sqlite3_step(labo);
    }
    sqlite3_finalize(labo);
    sqlite3_stmt* passage = preparer("INSERT INTO Passage (Labo, Medecin, Passage, LaboCle, MedecinCle) VALUES (?1, "
                                     "?2, ?3, fr_cle(?1), fr_cle(?2))");
    for (int l = 0; l < kLabos; ++l)
        for (int m = 0; m < kMedecins; ++m) {
            sqlite3_reset(passage);
            lier(passage, 1, nomLabo(l));
            lier(passage, 2, nomMedecin(m));
            lier(passage, 3, QString::number(a(20)));
            sqlite3_step(passage);
        }
    sqlite3_finalize(passage);
    // Visits over twenty years up to this year, working days.
    const QDate fin = aujourdhui().addMonths(3);
    const QDate debut = fin.addYears(-kAnnees);
    const int jours = int(debut.daysTo(fin));
    sqlite3_stmt* visite = preparer("INSERT INTO Visite (Medecin, Labo, Jour, Mois, An, Heure, MedecinCle, LaboCle) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, fr_cle(?1), fr_cle(?2))");
    for (int i = 0; i < visites; ++i) {
        QDate d = debut.addDays(a(jours));
        if (d.dayOfWeek() > 5)
            d = d.addDays(8 - d.dayOfWeek());
        sqlite3_reset(visite);
        lier(visite, 1, nomMedecin(a(kMedecins)));
        // A fifth of the laboratories get four fifths of the visits.
        lier(visite, 2, nomLabo(a(5) < 4 ? a(kLabos / 5) : a(kLabos)));
        lier(visite, 3, QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')));
        lier(visite, 4, QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')));
        lier(visite, 5, QString::number(d.year()));
        lier(visite, 6,
             a(3) == 0 ? QStringLiteral("%1H%2").arg(8 + a(10)).arg(a(4) * 15, 2, 10, QLatin1Char('0')) : QString());
        sqlite3_step(visite);
    }
    sqlite3_finalize(visite);
    sqlite3_stmt* produit = preparer("INSERT INTO Produit (Medecin, Labo, Delegue, Date, Produit, MedecinCle, LaboCle, "
                                     "DelegueCle) VALUES (?1, ?2, ?3, ?4, ?5, fr_cle(?1), fr_cle(?2), fr_cle(?3))");
    for (int i = 0; i < kProduits; ++i) {
        const int l = a(kLabos);
        sqlite3_reset(produit);
        lier(produit, 1, nomMedecin(a(kMedecins)));
        lier(produit, 2, nomLabo(l));
        lier(produit, 3, nomDelegue(l));
        lier(produit, 4, debut.addDays(a(jours)).toString(Qt::ISODate));
        // The lists are made of the catalogue's names, as the products page writes them.
        lier(produit, 5, nomMedicament(a(kMedicaments)) + QLatin1Char('\n') + nomMedicament(a(kMedicaments)) +
                             QLatin1Char('\n'));
        sqlite3_step(produit);
    }
    sqlite3_finalize(produit);
    executer(db, "COMMIT");
    numeroterCommeSaisis(db);
    if (g_statistiques)
        executer(db, "ANALYZE");
    sqlite3_close(db);

    QStringList medecins;
    for (int m = 0; m < kMedecins; ++m) {
        medecins << nomMedecin(m);
        // A month of absences next month, and a cap of six a day.
        QStringList absences;
        for (int j = 0; j < 30; ++j)
            absences << texteJour(aujourdhui().addMonths(1).addDays(j));
        ecrireLignes(QDir(donnees).filePath(nomFichierAbsences(ligneMedecin(nomMedecin(m)))), absences);
        ecrireLignes(QDir(donnees).filePath(nomFichierPlafonds(ligneMedecin(nomMedecin(m)))),
                     {lignePlafonds({6, 6, 6, 6, 6, 0, 0})});
    }
    ecrireLignes(QDir(donnees).filePath(kFichierMedecins), medecins);
    ecrireLignes(QDir(donnees).filePath(QStringLiteral("Medoc.txt")), catalogueCommeLaisse(medicamentsTries(), 11));
    QFile::rename(partiel, base);
    QFile m(marque);
    if (m.open(QIODevice::WriteOnly))
        m.write(generation);
}

// A program directory of its own pointing at the data, with a launch doctor and the
// products page on.
QString installer(const QString& racine, const QString& donnees)
{
    const QString programme = QDir(racine).filePath(QStringLiteral("programme"));
    QDir(programme).removeRecursively();
    QDir().mkpath(programme);
    ecrireLignes(QDir(programme).filePath(kFichierChemin), {QDir::toNativeSeparators(donnees)});
    ecrireLignes(QDir(programme).filePath(QStringLiteral("Vs.ini")), {QStringLiteral("0,0,1,0")});
    return programme;
}

// The process's CPU time of the last chrono(), in ms.
double g_cpu = 0;

struct Mesure {
    std::vector<double> ms;
    std::vector<double> plancher;
    std::vector<double> cpu;
    std::vector<double> plancherCpu;
    void ajouter(double t)
    {
        ms.push_back(t);
        cpu.push_back(g_cpu);
    }
    void auPlancher(double t)
    {
        plancher.push_back(t);
        plancherCpu.push_back(g_cpu);
    }
};

// Under X11 the X server draws and maps what the program asks for: its CPU time is
// part of the wait. Its clock, when the server was found (the process whose command
// line names the display).
std::optional<clockid_t> g_horlogeServeurX;

void trouverServeurX()
{
    const QByteArray affichage = qgetenv("DISPLAY");
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> mots = f.readAll().split('\0');
        const QByteArray nom = mots.value(0).split('/').last();
        if ((nom == "Xvfb" || nom == "Xorg" || nom == "X") && mots.contains(affichage)) {
            clockid_t c;
            if (clock_getcpuclockid(pid_t(pid.toInt()), &c) == 0)
                g_horlogeServeurX = c;
            return;
        }
    }
}

// Returns once the X server has done every request sent so far (a round trip): what
// the program asked it to draw is drawn.
void attendreServeurX()
{
#ifdef CALVORA_BENCH_XCB
    if (!g_xcb)
        return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
#endif
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    double ms = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    if (g_horlogeServeurX && clock_gettime(*g_horlogeServeurX, &t) == 0)
        ms += double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    return ms;
}

double mediane(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A clock started and read apart: an interaction that opens a modal window is timed
// from inside the window's own loop.
class Chrono {
public:
    void partir()
    {
        cpu_ = cpuMs();
        t_.start();
    }
    // Wall time since partir(); g_cpu the CPU time.
    double arreter()
    {
        attendreServeurX();
        const double mur = double(t_.nsecsElapsed()) / 1e6;
        g_cpu = cpuMs() - cpu_;
        return mur;
    }
private:
    QElapsedTimer t_;
    double cpu_ = 0;
};

template <typename F> double chrono(F f)
{
    Chrono c;
    c.partir();
    f();
    return c.arreter();
}

// The main window started and shown. The bare reads' own writes (a visit saved and
// deleted) would look like another workstation's to the window's periodic look, and its
// refresh would land inside whichever interaction is being timed: it is stopped.
bool demarrerFenetre(FrmLabo& f)
{
    if (!f.demarrer()) {
        std::fprintf(stderr, "la fenêtre n'a pas démarré\n");
        return false;
    }
    if (auto* veille = f.findChild<QTimer*>(QStringLiteral("veille")))
        veille->stop();
    f.show();
    QCoreApplication::processEvents();
    return true;
}

// The year's review of every doctor, bare: the year's visits by laboratory, those of
// the current month by their day, from the counts by month the store keeps; and by
// month. ?1 the year, ?2 and ?3 the month and day the visits made end before.
const char* const kBilanTousLabos =
    "SELECT nullif(LaboCle, X''), sum(CASE WHEN typeof(Mois) = 'text' AND CAST(Mois AS INTEGER) < CAST(?2 AS INTEGER) "
    "THEN Nombre ELSE 0 END), sum(Nombre) FROM VisiteMois INDEXED BY sqlite_autoindex_VisiteMois_1 WHERE An = ?1 AND "
    "Nombre <> 0 GROUP BY LaboCle UNION ALL SELECT LaboCle, count(*), 0 FROM Visite WHERE An = ?1 AND Mois = ?2 AND "
    "CAST(Jour AS INTEGER) < CAST(?3 AS INTEGER) GROUP BY LaboCle";
const char* const kBilanTousMois = "SELECT nullif(Mois, X''), sum(Nombre) FROM VisiteMois WHERE An = ?1 GROUP BY Mois";

// declencher opens a modal window; dedans is run with it once it is up, in its loop,
// and closes it. Returns when it is closed.
void dansLaFenetreModale(const std::function<void()>& declencher, const std::function<void(QWidget*)>& dedans)
{
    std::function<void()> essayer = [&] {
        if (QWidget* w = QApplication::activeModalWidget())
            dedans(w);
        else
            QTimer::singleShot(0, essayer);
    };
    QTimer::singleShot(0, essayer);
    declencher();
}

// Bare reads: prepared once, stepped through, every column read as text.
class Nue {
public:
    explicit Nue(const QString& base) : chemin_(base) { db_ = connecter(base, SQLITE_OPEN_READONLY); }
    ~Nue()
    {
        for (auto& [sql, st] : cache_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
        sqlite3_close(ecriture_);
    }
    // A visit written and committed as the program does (journal, full sync), in a
    // year nobody looks at; its number.
    qint64 inserer(const QString& medecin, const QString& labo, const QString& an)
    {
        if (!ecriture_)
            ecriture_ = connecter(chemin_, SQLITE_OPEN_READWRITE);
        sqlite3_exec(ecriture_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(ecriture_,
                           "INSERT INTO Visite (Medecin, Labo, Jour, Mois, An, Heure, MedecinCle, LaboCle) VALUES "
                           "(?1, ?2, '01', '01', ?3, '', fr_cle(?1), fr_cle(?2))",
                           -1, &st, nullptr);
        int i = 0;
        for (const QString& v : {medecin, labo, an}) {
            const QByteArray u = v.toUtf8();
            sqlite3_bind_text(st, ++i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_finalize(st);
        const qint64 num = sqlite3_last_insert_rowid(ecriture_);
        sqlite3_exec(ecriture_, "COMMIT", nullptr, nullptr, nullptr);
        return num;
    }
    void effacer(qint64 num)
    {
        sqlite3_exec(ecriture_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(ecriture_, "DELETE FROM Visite WHERE Num = ?", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, num);
        sqlite3_step(st);
        sqlite3_finalize(st);
        sqlite3_exec(ecriture_, "COMMIT", nullptr, nullptr, nullptr);
    }

    int lire(const char* sql, std::initializer_list<QString> valeurs)
    {
        sqlite3_stmt*& st = cache_[sql];
        if (!st)
            sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        sqlite3_reset(st);
        int i = 0;
        for (const QString& v : valeurs) {
            const QByteArray u = v.toUtf8();
            sqlite3_bind_text(st, ++i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
            ++n;
        }
        return n;
    }

private:
    QString chemin_;
    sqlite3* db_;
    sqlite3* ecriture_ = nullptr;
    std::map<const char*, sqlite3_stmt*> cache_;
};

// The repaint of the whole window when nothing changed: every interaction pays it.
double g_peinture = 0;
// The engine measured, and the medians of each, by interaction, for the comparison.
const char* g_moteur = "fichier SQLite";
std::map<std::string, std::map<std::string, double>> g_medianes;
std::vector<std::string> g_interactions;
// --peinture naturelle: an interaction is timed with the repaint of what it changed
// only, not of the whole window.
bool g_peintureNaturelle = false;

// A window painted after an interaction: all of it again (the default, an upper bound),
// or, with --peinture naturelle, what the interaction changed and what the window system
// asks for (under X11, the exposures a window mapped or unmapped brings, received after
// a round trip to the server).
void peindreFenetre(QWidget* w)
{
    if (!g_peintureNaturelle) {
        w->repaint();
        QCoreApplication::processEvents();
        return;
    }
    // One round trip: each costs the program and the server a little, counted in.
    QCoreApplication::processEvents();
    attendreServeurX();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
// The screen's size, for the start's own process.
QString g_ecran;
// A server's maintenance database (--serveur): the practice is also measured there.
QString g_serveur;

// The first column, as wide in characters whatever its accents (printf counts bytes).
QByteArray colonne(const char* texte)
{
    return QString::fromUtf8(texte).leftJustified(44).toUtf8();
}

void afficherLigne(const char* nom, const Mesure& m)
{
    const double med = mediane(m.ms);
    const double pire = m.ms.empty() ? 0 : *std::max_element(m.ms.begin(), m.ms.end());
    const double plancher = mediane(m.plancher);
    const QString ratio = plancher > 0.005 ? QString::number(med / plancher, 'f', 1) : QStringLiteral("—");
    const QString ratioPeint = QString::number(med / (plancher + g_peinture), 'f', 1);
    const double cpu = mediane(m.cpu), plancherCpu = mediane(m.plancherCpu);
    const QString ratioCpu = plancherCpu > 0.005 ? QString::number(cpu / plancherCpu, 'f', 1) : QStringLiteral("—");
    if (std::find(g_interactions.begin(), g_interactions.end(), nom) == g_interactions.end())
        g_interactions.push_back(nom);
    g_medianes[g_moteur][nom] = med;
    std::printf("%s %9.2f %9.2f %9.2f %7s %7s %9.2f %9.2f %7s %9ld\n", colonne(nom).constData(), med, pire, plancher,
                qPrintable(ratio), qPrintable(ratioPeint), cpu, plancherCpu, qPrintable(ratioCpu),
                memoireCreteKo() / 1024);
    std::fflush(stdout);
}

// The start in a process of its own, so that its peak memory is its own.
int mesurerDemarrage(const QString& programme)
{
    QElapsedTimer t;
    t.start();
    FrmLabo f(programme);
    if (!f.demarrer())
        return 1;
    f.show();
    f.repaint();
    QCoreApplication::processEvents();
    std::printf("%.2f %ld\n", double(t.nsecsElapsed()) / 1e6, memoireCreteKo() / 1024);
    return 0;
}

// The window on the practice of donnees (its store file, or the server its Serveur.cfg
// names), through the program directory programme; the floors read the store file base,
// which holds the same rows.
void mesurerFenetre(const QString& racine, const QString& donnees, const QString& programme, const QString& base,
                    int visites)
{
    const auto charge = lireLignes(QStringLiteral("/proc/loadavg"));
    // A store without statistics, as the program makes it: those its last close
    // gathered are taken away.
    if (!g_statistiques && !QFile::exists(QDir(donnees).filePath(kFichierServeur))) {
        sqlite3* db = connecter(base, SQLITE_OPEN_READWRITE);
        executer(db, "DROP TABLE IF EXISTS sqlite_stat1");
        sqlite3_close(db);
    }
    if (g_xcb)
        std::printf("\nCPU : le programme%s\n", g_horlogeServeurX ? " et le serveur X" : " (serveur X introuvable)");
    std::printf("\n%d visites, %s, %s, %s, repeint : %s (charge : %s)\n", visites, g_moteur,
                g_statistiques ? "avec statistiques" : "sans statistiques", qPrintable(QGuiApplication::platformName()),
                g_peintureNaturelle ? "ce qui a changé" : "toute la fenêtre",
                qPrintable(charge.ok() ? charge->value(0).left(14) : QStringLiteral("?")));
    std::printf("%s %10s %9s %9s %7s %7s %9s %9s %7s %10s\n", colonne("interaction").constData(), "médiane", "pire",
                "plancher", "ratio", "+peint", "CPU", "CPU plan", "ratio", "crête Mo");
    {
        Mesure m;
        for (int i = 0; i < 5; ++i) {
            QProcess p;
            QStringList args{QStringLiteral("--demarrage"), programme, QStringLiteral("--ecran"), g_ecran};
            if (g_xcb)
                args << QStringLiteral("--xcb");
            p.start(QCoreApplication::applicationFilePath(), args);
            p.waitForFinished(-1);
            const auto mots = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char(' '));
            if (mots.size() == 2) {
                m.ms.push_back(mots[0].toDouble());
                m.plancher.push_back(0);
                if (i == 4) {
                    std::printf("%s %9.2f %9s %9s %7s %7s %9ld\n",
                                colonne("démarrage (médecin, produits)").constData(), mediane(m.ms), "", "", "", "",
                                mots[1].trimmed().toLong());
                    g_medianes[g_moteur]["démarrage (médecin, produits)"] = mediane(m.ms);
                    if (g_interactions.empty() || g_interactions.front() != "démarrage (médecin, produits)")
                        g_interactions.insert(g_interactions.begin(), "démarrage (médecin, produits)");
                }
            }
        }
    }

    FrmLabo f(programme);
    if (!demarrerFenetre(f))
        return;
    Nue nue(base);
    const auto lstMed = f.findChild<QListWidget*>(QStringLiteral("LstMed"));
    const auto lstLabo = f.findChild<QListWidget*>(QStringLiteral("LstLabo"));
    // After each interaction: the whole window repainted (the default, an upper bound),
    // or, with --peinture naturelle, only what the interaction changed, as on a screen.
    const auto peindre = [&] { peindreFenetre(&f); };
    const QDate jour = aujourdhui();
    const QString an = QString::number(jour.year());
    const QString mois = QStringLiteral("%1").arg(jour.month(), 2, 10, QLatin1Char('0'));
    const QString dd = QStringLiteral("%1").arg(jour.day(), 2, 10, QLatin1Char('0'));
    constexpr int kFois = 15;
    {
        std::vector<double> p;
        for (int i = 0; i < kFois; ++i)
            p.push_back(chrono(peindre));
        g_peinture = mediane(p);
        if (g_peintureNaturelle) {
            p.clear();
            for (int i = 0; i < kFois; ++i)
                p.push_back(chrono([&] {
                    f.repaint();
                    QCoreApplication::processEvents();
                }));
            g_peinture = mediane(p);
        }
        std::printf("%s %9.2f\n", colonne("repeindre la fenêtre (rien de changé)").constData(), g_peinture);
    }

    // The reads of what a doctor's choice shows: his month, today's visits, the top of
    // his history and of his products history.
    const auto lireMedecin = [&](const QString& m) {
        nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?) AND "
                 "An = ? AND Mois = ?",
                 {m, an, mois});
        nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?) AND "
                 "An = ? AND Mois = ? AND Jour = ?",
                 {m, an, mois, dd});
        nue.lire("SELECT Num, Labo, Jour, Mois, An FROM Visite INDEXED BY Visite_Medecin_An_Mois WHERE MedecinCle = "
                 "fr_cle(?) ORDER BY MedecinCle DESC, An DESC, Mois DESC, Jour DESC LIMIT 60",
                 {m});
        nue.lire("SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit WHERE MedecinCle = fr_cle(?) ORDER BY "
                 "Date DESC LIMIT 60",
                 {m});
    };
    const auto lireLaboMedecin = [&](const QString& l, const QString& m) {
        nue.lire("SELECT * FROM Labo WHERE LaboCle = fr_cle(?)", {l});
        nue.lire("SELECT Num, Passage FROM Passage WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?)", {l, m});
        nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE LaboCle = fr_cle(?) AND "
                 "MedecinCle = fr_cle(?)",
                 {l, m});
    };

    {
        Mesure m;
        for (int i = 0; i < kFois; ++i) {
            const int k = (i % (kMedecins - 1)) + 1;
            // A click on the doctor's line.
            const QRect ligne = lstMed->visualItemRect(lstMed->item(i % 2 == 0 ? k : 0));
            m.ajouter(chrono([&] {
                QTest::mouseClick(lstMed->viewport(), Qt::LeftButton, {}, ligne.center());
                peindre();
            }));
            if (lstMed->currentRow() != (i % 2 == 0 ? k : 0))
                std::fprintf(stderr, "le médecin n'a pas été choisi\n");
            m.auPlancher(chrono([&] { lireMedecin(nomMedecin(i % 2 == 0 ? k : 0)); }));
        }
        afficherLigne("choisir un médecin", m);
    }
    {
        Mesure m;
        for (int i = 0; i < kFois; ++i) {
            const int l = (i * 131) % kLabos;
            m.ajouter(chrono([&] {
                lstLabo->setCurrentRow(l);
                peindre();
            }));
            m.auPlancher(chrono([&] { lireLaboMedecin(nomLabo(l), nomMedecin(0)); }));
        }
        afficherLigne("choisir un laboratoire", m);
    }
    {
        Mesure m;
        for (int i = 0; i < kFois; ++i) {
            const int k = i % 12;
            auto* e = f.findChild<EtiquetteCliquable*>(QStringLiteral("EtMois_%1").arg(k));
            m.ajouter(chrono([&] {
                emit e->clique(Qt::LeftButton);
                peindre();
            }));
            m.auPlancher(chrono([&] {
                nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?) "
                         "AND An = ? AND Mois = ?",
                         {nomMedecin(0), an, QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'))});
            }));
        }
        afficherLigne("changer de mois", m);
    }
    {
        Mesure m;
        auto* cbo = f.findChild<QComboBox*>(QStringLiteral("CboAn"));
        for (int i = 0; i < kFois; ++i) {
            // The year, then a month of it: what the user does to see one.
            const int k = (i * 5) % 12;
            auto* e = f.findChild<EtiquetteCliquable*>(QStringLiteral("EtMois_%1").arg(k));
            m.ajouter(chrono([&] {
                cbo->setCurrentIndex(i % cbo->count());
                emit cbo->activated(i % cbo->count());
                peindre();
                emit e->clique(Qt::LeftButton);
                peindre();
            }));
            const QString annee = cbo->itemText(i % cbo->count()).trimmed();
            m.auPlancher(chrono([&] {
                nue.lire("SELECT Jour, count(*) FROM Visite WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? GROUP "
                         "BY Jour",
                         {nomMedecin(0), annee, QStringLiteral("%1").arg(jour.month(), 2, 10, QLatin1Char('0'))});
                nue.lire("SELECT Jour, count(*) FROM Visite WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? GROUP "
                         "BY Jour",
                         {nomMedecin(0), annee, QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'))});
            }));
        }
        afficherLigne("changer d'année et cliquer un mois", m);
    }
    // Back to this year and month, and the first doctor, for the bookings.
    f.findChild<QComboBox*>(QStringLiteral("CboAn"))->setCurrentIndex(0);
    emit f.findChild<QComboBox*>(QStringLiteral("CboAn"))->activated(0);
    lstMed->setCurrentRow(0);
    emit f.findChild<EtiquetteCliquable*>(QStringLiteral("EtMois_%1").arg(jour.month() - 1))->clique(Qt::LeftButton);
    auto* grille = f.findChild<QTableWidget*>(QStringLiteral("FG"));
    // A click on a day of this month (a different one each time), and the reads of what
    // it shows; beside them, the program's own statement (Store::visitesJour) replayed
    // bare: what its plan costs, the window left out.
    const auto cliquerJours = [&](const char* nom) {
        Mesure m, instructions;
        for (int i = 0; i < kFois; ++i) {
            const int ligne = (i * 7) % 28;
            const QString j = QStringLiteral("%1").arg(ligne + 1, 2, 10, QLatin1Char('0'));
            m.ajouter(chrono([&] {
                emit grille->cellClicked(ligne, 1);
                peindre();
            }));
            const auto nu = [&] {
                nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?) AND "
                         "An = ? AND Mois = ? AND Jour = ?",
                         {nomMedecin(0), an, mois, j});
            };
            m.auPlancher(chrono(nu));
            instructions.ajouter(chrono([&] {
                nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?) AND "
                         "An = ? AND Mois = ? AND Jour = ? ORDER BY +Num",
                         {nomMedecin(0), an, mois, j});
            }));
            instructions.auPlancher(chrono(nu));
        }
        afficherLigne(nom, m);
        afficherLigne("  ses instructions rejouées (base seule)", instructions);
    };
    cliquerJours("clic sur un jour (consultation)");
    {
        // The month's statements as the program writes them (Store::visitesMois,
        // compterVisitesParJour), replayed bare, beside the bare reads.
        Mesure m;
        for (int i = 0; i < kFois; ++i) {
            m.ajouter(chrono([&] {
                nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?) "
                         "AND An = ? AND Mois = ? ORDER BY +Num",
                         {nomMedecin(0), an, mois});
                nue.lire("SELECT Jour, count(*) FROM Visite WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? "
                         "GROUP BY Jour",
                         {nomMedecin(0), an, mois});
            }));
            m.auPlancher(chrono([&] {
                nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?) "
                         "AND An = ? AND Mois = ?",
                         {nomMedecin(0), an, mois});
                nue.lire("SELECT Jour, count(*) FROM Visite WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? GROUP "
                         "BY Jour",
                         {nomMedecin(0), an, mois});
            }));
        }
        afficherLigne("mois : instructions rejouées (base seule)", m);
    }
    {
        Mesure enr, sup;
        auto* cmdRV = f.findChild<QPushButton*>(QStringLiteral("CmdRV"));
        auto* fg = f.findChild<QTableWidget*>(QStringLiteral("FG"));
        auto* cmdEnr = f.findChild<QPushButton*>(QStringLiteral("CmdEnr"));
        auto* lstRV = f.findChild<QListWidget*>(QStringLiteral("LstRV"));
        cmdRV->click();
        lstLabo->setCurrentRow(11);
        QCoreApplication::processEvents();
        cliquerJours("clic sur un jour (réservation)");
        for (int i = 0; i < kFois; ++i) {
            const int l = (i * 37 + 11) % kLabos;
            lstLabo->setCurrentRow(l);
            QCoreApplication::processEvents();
            // A day of this month that is not today, free of the doctor's absences.
            const int ligne = jour.day() > 3 ? 1 : 20;
            emit fg->cellClicked(ligne, 1);
            // A laboratory refused this doctor, or a day that cannot be booked: skipped.
            const QString date = f.findChild<QLabel*>(QStringLiteral("LblDateRV"))->text();
            if (date.isEmpty())
                continue;
            const auto jma = date.split(QLatin1Char('/'));
            const LigneVisite v{0, nomMedecin(0), nomLabo(l), jma.value(0), jma.value(1), jma.value(2), QString()};
            // A visit an interrupted run left on that day is taken away first (not timed).
            const auto existe = f.base()->visiteExiste(v);
            const auto duJour = f.base()->visitesJour(v.medecin, v.jour, v.mois, v.an);
            if (!existe.ok() || !duJour.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(existe.ok() ? duJour.erreur() : existe.erreur()));
                std::exit(1);
            }
            if (*existe) {
                for (const LigneVisite& x : *duJour)
                    if (x.labo == v.labo)
                        f.base()->supprimerVisiteNum(x.num, x.labo, x.medecin);
                lstLabo->setCurrentRow(-1);
                lstLabo->setCurrentRow(l);
                emit fg->cellClicked(ligne, 1);
            }
            const int avant = lstRV->count();
            enr.ajouter(chrono([&] {
                cmdEnr->click();
                peindre();
            }));
            if (lstRV->count() != avant + 1)
                std::fprintf(stderr, "la visite n'a pas été enregistrée (%d lignes avant, %d après ; date %s)\n", avant,
                             lstRV->count(), qPrintable(f.findChild<QLabel*>(QStringLiteral("LblDateRV"))->text()));
            // The bare work of a booking: its checks and its row, committed to the disk as the
            // program commits, then the reads of what it shows; and the same for a deletion.
            qint64 num = 0;
            enr.auPlancher(chrono([&] {
                nue.lire("SELECT 1 FROM Visite WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) AND Jour = ? AND "
                         "Mois = ? AND An = ?",
                         {nomLabo(l), nomMedecin(0), jma.value(0), jma.value(1), QStringLiteral("1900")});
                num = nue.inserer(nomMedecin(0), nomLabo(l), QStringLiteral("1900"));
                lireLaboMedecin(nomLabo(l), nomMedecin(0));
                lireMedecin(nomMedecin(0));
            }));
            const double effacer = chrono([&] {
                nue.effacer(num);
                lireLaboMedecin(nomLabo(l), nomMedecin(0));
                lireMedecin(nomMedecin(0));
            });
            // The visit just saved is deleted, by a double click on its line.
            const auto trouves = lstRV->findItems(date + QStringLiteral("  (libre)"), Qt::MatchExactly);
            if (trouves.isEmpty())
                continue;
            const QRect r = lstRV->visualItemRect(trouves.first());
            const int avantSuppression = lstRV->count();
            sup.ajouter(chrono([&] {
                QTest::mouseClick(lstRV->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(lstRV->viewport(), Qt::LeftButton, {}, r.center());
                peindre();
            }));
            if (lstRV->count() != avantSuppression - 1)
                std::fprintf(stderr, "la visite n'a pas été supprimée (%d lignes avant, %d après)\n", avantSuppression,
                             lstRV->count());
            sup.plancher.push_back(effacer);
        }
        cmdRV->click();
        afficherLigne("enregistrer une visite", enr);
        afficherLigne("supprimer une visite", sup);
    }
    {
        Mesure m;
        auto* action = f.findChild<QAction*>(QStringLiteral("mnuVoirRV"));
        for (int i = 0; i < kFois; ++i) {
            m.ajouter(chrono([&] {
                action->trigger();
                peindre();
            }));
            m.auPlancher(chrono([&] {
                nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?) "
                         "AND An = ? AND Mois = ?",
                         {nomMedecin(0), an, mois});
            }));
        }
        afficherLigne("aperçu du mois (ouvrir, fermer)", m);
    }
    {
        // "Bilan de l'année…" chosen in the menu, until its window is painted (lines,
        // columns and chart) on the doctor chosen; then, by the keyboard, every doctor,
        // until painted again. Beside each, the reads of what it shows.
        Mesure ouvrir, tous;
        auto* action = f.findChild<QAction*>(QStringLiteral("mnuBilan"));
        const QString moisAvant = QString::number(jour.month()), jourAvant = QString::number(jour.day());
        for (int i = 0; i < kFois; ++i) {
            Chrono c;
            dansLaFenetreModale([&] { c.partir(); action->trigger(); },
                                [&](QWidget* bilan) {
                                    peindreFenetre(bilan);
                                    ouvrir.ajouter(c.arreter());
                                    auto* medecin = bilan->findChild<QComboBox*>(QStringLiteral("CboMedecin"));
                                    if (medecin->currentIndex() == 0)
                                        std::fprintf(stderr, "le bilan s'est ouvert sur tous les médecins\n");
                                    c.partir();
                                    QTest::keyClick(medecin, Qt::Key_Home);
                                    peindreFenetre(bilan);
                                    tous.ajouter(c.arreter());
                                    if (medecin->currentIndex() != 0)
                                        std::fprintf(stderr, "le bilan n'est pas passé à tous les médecins\n");
                                    QTest::mouseClick(bilan->findChild<QPushButton*>(QStringLiteral("CmdFermer")),
                                                      Qt::LeftButton);
                                });
            ouvrir.auPlancher(chrono([&] {
                nue.lire("SELECT Labo, sum(CASE WHEN (CAST(Mois AS INTEGER), CAST(Jour AS INTEGER)) < "
                         "(CAST(?2 AS INTEGER), CAST(?3 AS INTEGER)) THEN 1 ELSE 0 END), count(*) FROM Visite "
                         "WHERE MedecinCle = fr_cle(?4) AND An = ?1 GROUP BY Labo COLLATE BINARY",
                         {an, moisAvant, jourAvant, nomMedecin(0)});
                nue.lire("SELECT Mois, count(*) FROM Visite WHERE MedecinCle = fr_cle(?2) AND An = ?1 GROUP BY Mois",
                         {an, nomMedecin(0)});
            }));
            tous.auPlancher(chrono([&] {
                nue.lire(kBilanTousLabos, {an, moisAvant, jourAvant});
                nue.lire(kBilanTousMois, {an});
            }));
        }
        afficherLigne("bilan de l'année (ouvrir, un médecin)", ouvrir);
        afficherLigne("bilan de l'année (tous les médecins)", tous);
    }
    {
        // The products page and its filters.
        f.findChild<QTabWidget*>(QStringLiteral("TS"))->setCurrentIndex(2);
        QCoreApplication::processEvents();
        Mesure tout, parLabo, parDelegue, parMedicament;
        auto* cmdTH = f.findChild<QPushButton*>(QStringLiteral("CmdTH"));
        auto* cboLh = f.findChild<QComboBox*>(QStringLiteral("CboLh"));
        auto* cboDh = f.findChild<QComboBox*>(QStringLiteral("CboDh"));
        auto* cboPrPr = f.findChild<QComboBox*>(QStringLiteral("CboPrPr"));
        for (int i = 0; i < kFois; ++i) {
            tout.ajouter(chrono([&] {
                cmdTH->click();
                if (cmdTH->text().startsWith(QStringLiteral("Montrer")))
                    cmdTH->click();
                peindre();
            }));
            tout.auPlancher(chrono([&] {
                nue.lire("SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit WHERE MedecinCle = fr_cle(?) "
                         "ORDER BY Date DESC LIMIT 60",
                         {nomMedecin(0)});
            }));
            const int l = (i * 53) % kLabos;
            parLabo.ajouter(chrono([&] {
                cboLh->setCurrentIndex(l);
                peindre();
            }));
            parLabo.auPlancher(chrono([&] {
                nue.lire("SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit WHERE LaboCle = fr_cle(?) AND "
                         "MedecinCle = fr_cle(?)",
                         {nomLabo(l), nomMedecin(0)});
            }));
            parDelegue.ajouter(chrono([&] {
                cboDh->setCurrentIndex(l);
                peindre();
            }));
            parDelegue.auPlancher(chrono([&] {
                nue.lire("SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit WHERE DelegueCle = fr_cle(?) "
                         "AND MedecinCle = fr_cle(?)",
                         {nomDelegue(l), nomMedecin(0)});
            }));
            const int k = (i * 617) % cboPrPr->count();
            parMedicament.ajouter(chrono([&] {
                cboPrPr->setCurrentIndex(k);
                peindre();
            }));
            parMedicament.auPlancher(chrono([&] {
                nue.lire("SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit WHERE Num IN (SELECT Num FROM "
                         "Produit WHERE MedecinCle = fr_cle(?) AND fr_contient(Produit, ?))",
                         {nomMedecin(0), cboPrPr->itemText(k).trimmed()});
            }));
        }
        afficherLigne("historique des produits (tout)", tout);
        afficherLigne("filtre par laboratoire", parLabo);
        afficherLigne("filtre par délégué", parDelegue);
        afficherLigne("filtre par médicament", parMedicament);
    }
    {
        // "Recherche par délégué": its button clicked, the representative's line brought
        // into view and clicked, "Quitter" clicked, until the main window shows his
        // laboratory, painted.
        Mesure m;
        auto* bouton = f.findChild<QToolButton*>(QStringLiteral("CmdRL_VM"));
        for (int i = 0; i < kFois; ++i) {
            const int l = (i * 211) % kLabos;
            Chrono c;
            dansLaFenetreModale([&] { c.partir(); QTest::mouseClick(bouton, Qt::LeftButton); },
                                [&](QWidget* dm) {
                                    peindreFenetre(dm);
                                    auto* liste = dm->findChild<QAbstractItemView*>(QStringLiteral("LstDM"));
                                    const QModelIndex ligne = liste->model()->index(l, 0);
                                    liste->scrollTo(ligne);
                                    QCoreApplication::processEvents();
                                    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {},
                                                      liste->visualRect(ligne).center());
                                    QCoreApplication::processEvents();
                                    QTest::mouseClick(dm->findChild<QPushButton*>(QStringLiteral("CmdQuit")),
                                                      Qt::LeftButton);
                                });
            peindre();
            m.ajouter(c.arreter());
            if (lstLabo->currentItem() == nullptr || lstLabo->currentItem()->text().trimmed() != nomLabo(l))
                std::fprintf(stderr, "la recherche par délégué n'a pas choisi %s\n", qPrintable(nomLabo(l)));
            m.auPlancher(chrono([&] {
                nue.lire("SELECT Num, Labo, Nom FROM Labo ORDER BY Num", {});
                nue.lire("SELECT Num, Labo FROM Labo WHERE trim(Nom) = trim(?) COLLATE NOCASE", {nomDelegue(l)});
                lireLaboMedecin(nomLabo(l), nomMedecin(0));
            }));
        }
        afficherLigne("chercher par délégué", m);
    }
    {
        // The laboratories as the start reads them and fills the list and the four boxes
        // of the products page with them, until painted; the floor is their bare read.
        // The chosen laboratory is chosen again after.
        const int choisi = lstLabo->currentRow();
        Mesure m;
        for (int i = 0; i < kFois; ++i) {
            m.ajouter(chrono([&] {
                f.Charger_Labos();
                peindre();
            }));
            m.auPlancher(chrono([&] { nue.lire("SELECT Num, Labo, Nom FROM Labo", {}); }));
        }
        if (lstLabo->count() != kLabos)
            std::fprintf(stderr, "la liste des laboratoires n'a pas %d lignes\n", kLabos);
        if (auto* l = qobject_cast<ListeChoix*>(lstLabo))
            l->selectionnerSansSignal(choisi);
        afficherLigne("liste des laboratoires (2 000)", m);
    }
    {
        // A catalogue of 50,000 medications: loaded, then one removed (the file is
        // written back each time; the generated one is put back after).
        const QString medoc = QDir(donnees).filePath(QStringLiteral("Medoc.txt"));
        const QString garde = medoc + QStringLiteral(".bench");
        QFile::remove(garde);
        QFile::copy(medoc, garde);
        QStringList grand;
        for (int i = 0; i < 50000; ++i)
            grand << QStringLiteral("Médicament %1 gélule").arg(i, 5, 10, QLatin1Char('0'));
        // The file as the program leaves it: the medications added over the years at its end.
        const QStringList commeLaisse = catalogueCommeLaisse(grand, 13);
        Mesure charge, retrait;
        auto* boite = f.findChild<BoiteSimple*>(QStringLiteral("CboPr"));
        auto* moins = f.findChild<QToolButton*>(QStringLiteral("menu_9"));
        // The catalogue written by another workstation is read again at the window's next
        // look (its timer): timed from that look until painted. A first look, not timed,
        // takes in what the bare reads wrote in the store meanwhile.
        auto* veille = f.findChild<QTimer*>(QStringLiteral("veille"));
        bool vu = false;
        const auto connexion = QObject::connect(veille, &QTimer::timeout, [&] { vu = true; });
        const auto regarder = [&] {
            vu = false;
            veille->start(0);
            while (!vu)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            veille->stop();
        };
        regarder();
        for (int i = 0; i < 5; ++i) {
            ecrireLignes(medoc, commeLaisse);
            charge.ajouter(chrono([&] {
                regarder();
                peindre();
            }));
            if (boite->count() != grand.size())
                std::fprintf(stderr, "le catalogue n'a pas été relu\n");
            charge.auPlancher(chrono([&] { (void)lireLignes(medoc); }));
            boite->setCurrentIndex(1000 + i * 7);
            const int avant = boite->count();
            retrait.ajouter(chrono([&] {
                moins->click();
                peindre();
            }));
            if (boite->count() != avant - 1)
                std::fprintf(stderr, "le médicament n'a pas été retiré\n");
            retrait.auPlancher(chrono([&] {
                ecrireLignes(medoc, retirerDuCatalogue(*lireLignes(medoc), grand[1000 + i * 7]));
            }));
        }
        QObject::disconnect(connexion);
        QFile::remove(medoc);
        QFile::rename(garde, medoc);
        afficherLigne("catalogue de 50 000 lignes", charge);
        afficherLigne("retrait d'un médicament (50 000)", retrait);
    }
    {
        // A year of history removed, on a copy: the store stays as generated.
        f.close();
        QCoreApplication::processEvents();
    }
    {
        // The purge as the user runs it, safety copy included, on a copy of the practice:
        // three years in turn (two, three and four years ago), then the same three with
        // bare DELETEs on a fresh copy. The copy is on the disk before the clock starts:
        // its writing back would otherwise fall inside the timed syncs.
        const QString autre = QDir(racine).filePath(QStringLiteral("purge"));
        auto& muets = static_cast<DialoguesMuets&>(dialogues());
        const auto copier = [&] {
            QDir(autre).removeRecursively();
            QDir().mkpath(autre);
            for (const QString& n : QDir(donnees).entryList(QDir::Files))
                QFile::copy(QDir(donnees).filePath(n), QDir(autre).filePath(n));
            ::sync();
        };
        const QStringList annees{QString::number(jour.year() - 2), QString::number(jour.year() - 3),
                                 QString::number(jour.year() - 4)};
        copier();
        const QString programmeCopie = installer(QDir(racine).filePath(QStringLiteral("purge-programme")), autre);
        Mesure m;
        {
            FrmLabo g(programmeCopie);
            if (g.demarrer()) {
                g.show();
                QCoreApplication::processEvents();
                for (const QString& annee : annees) {
                    muets.reponse = annee;
                    m.ajouter(chrono([&] {
                        g.findChild<QAction*>(QStringLiteral("mnuPurger"))->trigger();
                        g.repaint();
                        QCoreApplication::processEvents();
                    }));
                }
                muets.reponse.clear();
                g.close();
            }
        }
        copier();
        {
            sqlite3* db = connecter(QDir(autre).filePath(kBase), SQLITE_OPEN_READWRITE);
            for (const QString& annee : annees) {
                const QByteArray an = annee.toUtf8();
                m.auPlancher(chrono([&] {
                    sqlite3_stmt* st = nullptr;
                    sqlite3_prepare_v2(db, "DELETE FROM Visite WHERE An = ?", -1, &st, nullptr);
                    sqlite3_bind_text(st, 1, an.constData(), int(an.size()), SQLITE_TRANSIENT);
                    sqlite3_step(st);
                    sqlite3_finalize(st);
                }));
            }
            sqlite3_close(db);
        }
        QDir(autre).removeRecursively();
        afficherLigne("purger une année (fenêtre, copie de sûreté)", m);
    }
    if (QFile::exists(QDir(donnees).filePath(kFichierServeur)))
        return;
    {
        Mesure m;
        const QString copie = QDir(racine).filePath(QStringLiteral("purge.mdb"));
        for (int i = 0; i < 3; ++i) {
            QFile::remove(copie);
            QFile::copy(base, copie);
            auto s = Store::ouvrir(copie);
            const QString annee = QString::number(jour.year() - kAnnees + 1 + i);
            m.ajouter(chrono([&] { s->purgerAnnee(annee); }));
            s.reset();
            QFile::remove(copie);
            QFile::copy(base, copie);
            sqlite3* db = connecter(copie, SQLITE_OPEN_READWRITE);
            m.auPlancher(chrono([&] {
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(db, "DELETE FROM Visite WHERE An = ?", -1, &st, nullptr);
                const QByteArray u = annee.toUtf8();
                sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_finalize(st);
            }));
            sqlite3_close(db);
        }
        QFile::remove(copie);
        afficherLigne("purger une année (la base seule)", m);
    }
}

// --bilan: only the year's review is measured.
bool g_seulBilan = false;
// --historique: only the two history lists are measured.
bool g_seulHistoriques = false;

// The doctor's two history lists (his visits, on the column; his products, on their
// page), read as they are scrolled: the next batch once the list has been scrolled
// far down (as the program leaves it), and the End key, each from the user's key
// until the window is painted. The floors: the bare read of the batch, and that of
// the oldest screenful.
void mesurerHistoriques(const QString& programme, const QString& base, int visites)
{
    FrmLabo f(programme);
    if (!demarrerFenetre(f))
        return;
    if (!g_statistiques && !QFile::exists(QDir(QFileInfo(base).path()).filePath(kFichierServeur))) {
        sqlite3* db = connecter(base, SQLITE_OPEN_READWRITE);
        executer(db, "DROP TABLE IF EXISTS sqlite_stat1");
        sqlite3_close(db);
    }
    const auto charge = lireLignes(QStringLiteral("/proc/loadavg"));
    std::printf("\n%d visites, historiques, %s (charge : %s)\n", visites, g_moteur,
                qPrintable(charge.ok() ? charge->value(0).left(14) : QStringLiteral("?")));
    std::printf("%s %10s %9s %9s %7s %7s %9s %9s %7s %10s\n", colonne("interaction").constData(), "médiane", "pire",
                "plancher", "ratio", "+peint", "CPU", "CPU plan", "ratio", "crête Mo");
    Nue nue(base);
    auto* lstMed = f.findChild<QListWidget*>(QStringLiteral("LstMed"));
    const auto peindre = [&] { peindreFenetre(&f); };
    const auto rss = [] {
        QFile s(QStringLiteral("/proc/self/status"));
        if (s.open(QIODevice::ReadOnly))
            for (const QByteArray& l : s.readAll().split('\n'))
                if (l.startsWith("VmRSS:"))
                    return l.mid(6).trimmed().split(' ').first().toLong() / 1024;
        return -1L;
    };
    constexpr int kFois = 9;
    // The list scrolled down, a batch at a time as the view asks, until profondeur lines
    // are read; then left one line above its end, the last line read just out of sight.
    const auto descendre = [&](QListView* liste, int profondeur) {
        QAbstractItemModel* m = liste->model();
        while (m->rowCount() < profondeur && m->canFetchMore({})) {
            liste->scrollToBottom();
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < 3; ++i) {
            QScrollBar* b = liste->verticalScrollBar();
            b->setValue(b->maximum() - 1);
            liste->setCurrentIndex(m->index(m->rowCount() - 2, 0));
            QCoreApplication::processEvents();
        }
    };
    // The next batch at that depth: the Down key from the last line fully shown.
    const auto lotSuivant = [&](const char* nom, QListView* liste, int profondeur, const std::function<void()>& choisir,
                                const std::function<void(const QString& derniere)>& plancher) {
        Mesure m;
        choisir();
        descendre(liste, profondeur);
        // A doctor of a small practice has fewer lines.
        if (liste->model()->rowCount() < profondeur) {
            std::printf("%s %9s (%d lignes seulement)\n", colonne(nom).constData(), "—", liste->model()->rowCount());
            return;
        }
        for (int i = 0; i < kFois; ++i) {
            descendre(liste, profondeur);
            QAbstractItemModel* modele = liste->model();
            const int avant = modele->rowCount();
            const QString derniere = modele->index(avant - 1, 0).data().toString();
            m.ajouter(chrono([&] {
                QTest::keyClick(liste, Qt::Key_Down);
                peindre();
            }));
            if (modele->rowCount() <= avant)
                std::fprintf(stderr, "%s : aucun lot lu (%d lignes)\n", nom, avant);
            m.auPlancher(chrono([&] { plancher(derniere); }));
        }
        afficherLigne(nom, m);
    };
    // End, on the list just filled (the doctor chosen again).
    const auto fin = [&](const char* nom, QListView* liste, const std::function<void(int)>& choisir,
                         const std::function<void()>& plancher) {
        Mesure m;
        long croissance = 0;
        for (int i = 0; i < kFois; ++i) {
            choisir(i);
            // The user's click or Tab on the list first: its line chosen, which the keys
            // move from.
            liste->setFocus(Qt::TabFocusReason);
            if (!liste->currentIndex().isValid())
                liste->setCurrentIndex(liste->model()->index(0, 0));
            QCoreApplication::processEvents();
            const long avant = rss();
            m.ajouter(chrono([&] {
                QTest::keyClick(liste, Qt::Key_End);
                peindre();
            }));
            croissance = std::max(croissance, rss() - avant);
            const QModelIndex c = liste->currentIndex();
            if (c.row() != liste->model()->rowCount() - 1 || c.data().toString().isEmpty() ||
                !liste->viewport()->rect().intersects(liste->visualRect(c)))
                std::fprintf(stderr, "%s : la dernière ligne n'est pas montrée (%d sur %d)\n", nom, c.row(),
                             liste->model()->rowCount());
            m.auPlancher(chrono(plancher));
        }
        afficherLigne(nom, m);
        std::printf("%s %+9ld Mo\n", colonne("  mémoire prise par Fin (au plus)").constData(), croissance);
    };

    auto* lstHist = f.findChild<QListView*>(QStringLiteral("LstHist"));
    const auto choisirMedecin = [&](int k) {
        lstMed->setCurrentRow(k == 0 ? 1 : 0);
        peindre();
        lstMed->setCurrentRow(k);
        peindre();
    };
    lotSuivant(
        "historique : lot suivant à 40 000 lignes", lstHist, 40000, [&] { choisirMedecin(0); },
        [&](const QString& derniere) {
            // "  dd/mm/yyyy      LABO": the date of the last line read.
            const QStringList jma = derniere.trimmed().section(QLatin1Char(' '), 0, 0).split(QLatin1Char('/'));
            nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?1) AND "
                     "CAST(An AS INTEGER) <= CAST(?2 AS INTEGER) AND (CAST(An AS INTEGER), CAST(Mois AS INTEGER), "
                     "CAST(Jour AS INTEGER)) < (CAST(?2 AS INTEGER), CAST(?3 AS INTEGER), CAST(?4 AS INTEGER)) "
                     "ORDER BY CAST(An AS INTEGER) DESC, CAST(Mois AS INTEGER) DESC, CAST(Jour AS INTEGER) DESC, "
                     "Num DESC LIMIT 80",
                     {nomMedecin(0), jma.value(2), jma.value(1), jma.value(0)});
        });
    const auto plus_ancienne = [&] {
        nue.lire("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite WHERE MedecinCle = fr_cle(?) ORDER BY "
                 "CAST(An AS INTEGER), CAST(Mois AS INTEGER), CAST(Jour AS INTEGER), Num LIMIT 80",
                 {nomMedecin(0)});
    };
    fin("historique : Fin", lstHist, [&](int i) { choisirMedecin(i % 2 ? 0 : 2); }, plus_ancienne);

    // The products page, its history of every product.
    f.findChild<QTabWidget*>(QStringLiteral("TS"))->setCurrentIndex(2);
    QCoreApplication::processEvents();
    auto* lstHistPr = f.findChild<QListView*>(QStringLiteral("LstHistPr"));
    // A doctor holds a tenth of the 100,000 product rows.
    constexpr int kProfondeurProduits = 8000;
    lotSuivant(
        "historique des produits : lot suivant à 8 000", lstHistPr, kProfondeurProduits, [&] { choisirMedecin(0); },
        [&](const QString& derniere) {
            const QString amj = Date_Vers_AMJ(derniere.trimmed().left(10));
            nue.lire("SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit WHERE MedecinCle = fr_cle(?) AND "
                     "Date < ? ORDER BY Date DESC LIMIT 80",
                     {nomMedecin(0), amj});
        });
    fin("historique des produits : Fin", lstHistPr, [&](int i) { choisirMedecin(i % 2 ? 0 : 2); }, [&] {
        nue.lire("SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit WHERE MedecinCle = fr_cle(?) ORDER BY "
                 "Date LIMIT 80",
                 {nomMedecin(0)});
    });
    f.close();
    QCoreApplication::processEvents();
}
bool g_garderServeur = false;

// The year's review (Options > Bilan de l'année) as its window reads it at each choice:
// the laboratories' lines and the months, for one doctor and for every doctor, this
// year (visits made and to come) and the year before. Beside it on a store file, the
// same statements run bare.
void mesurerBilan(Store& s, const QString& base)
{
    std::printf("\nbilan de l'année, %s\n", g_moteur);
    std::printf("%s %10s %9s %9s %7s %7s %9s %9s %7s %10s\n", colonne("lecture").constData(), "médiane", "pire",
                "plancher", "ratio", "+peint", "CPU", "CPU plan", "ratio", "crête Mo");
    const QDate jour = aujourdhui();
    QStringList medecins;
    for (int i = 0; i < kMedecins; ++i)
        medecins << nomMedecin(i);
    std::unique_ptr<Nue> nue;
    if (!s.surServeur())
        nue = std::make_unique<Nue>(base);
    for (const int an : {jour.year(), jour.year() - 1}) {
        for (const QString& medecin : {nomMedecin(3), QString()}) {
            const QString annee = QString::number(an);
            const QByteArray nom = QStringLiteral("%1, %2").arg(annee, medecin.isEmpty() ? QStringLiteral("tous") : medecin).toUtf8();
            Mesure lignes, mois, construites;
            for (int i = 0; i < 15; ++i) {
                std::size_t n = 0;
                std::optional<Store::BilanLu> lu;
                lignes.ajouter(chrono([&] {
                    const auto b = s.lireBilan(annee, medecin, jour);
                    if (!b.ok()) {
                        std::fprintf(stderr, "%s\n", qPrintable(b.erreur()));
                        std::exit(1);
                    }
                    n = construireBilan(*b, medecin.isEmpty() ? medecins : QStringList{medecin}).size();
                    lu = *b;
                }));
                // Of which the lines made from what was read.
                construites.ajouter(chrono([&] {
                    (void)construireBilan(*lu, medecin.isEmpty() ? medecins : QStringList{medecin});
                }));
                mois.ajouter(chrono([&] {
                    if (!s.compterVisitesParMois(annee, medecin).ok())
                        std::exit(1);
                }));
                if (n == 0)
                    std::exit(1);
                if (!nue)
                    continue;
                const QString moisAvant = QString::number(an < jour.year() ? 13 : jour.month());
                const QString jourAvant = QString::number(an < jour.year() ? 0 : jour.day());
                if (medecin.isEmpty()) {
                    lignes.auPlancher(chrono([&] { nue->lire(kBilanTousLabos, {annee, moisAvant, jourAvant}); }));
                    mois.auPlancher(chrono([&] { nue->lire(kBilanTousMois, {annee}); }));
                } else {
                    lignes.auPlancher(chrono([&] {
                        nue->lire("SELECT Labo, sum(CASE WHEN (CAST(Mois AS INTEGER), CAST(Jour AS INTEGER)) < "
                                  "(CAST(?2 AS INTEGER), CAST(?3 AS INTEGER)) THEN 1 ELSE 0 END), count(*) FROM Visite "
                                  "WHERE MedecinCle = fr_cle(?4) AND An = ?1 GROUP BY Labo COLLATE BINARY",
                                  {annee, moisAvant, jourAvant, medecin});
                    }));
                    mois.auPlancher(chrono([&] {
                        nue->lire("SELECT Mois, count(*) FROM Visite WHERE MedecinCle = fr_cle(?2) AND An = ?1 GROUP BY "
                                  "Mois",
                                  {annee, medecin});
                    }));
                }
            }
            afficherLigne(("bilan " + nom + " : laboratoires").constData(), lignes);
            afficherLigne("  dont les lignes faites de ce qui est lu", construites);
            afficherLigne(("bilan " + nom + " : mois").constData(), mois);
        }
    }
}

void mesurer(const QString& racine, const QString& racineDonnees, int visites)
{
    const QString donnees = QDir(racineDonnees).filePath(QString::number(visites));
    generer(donnees, visites);
    const QString base = QDir(donnees).filePath(kBase);
    g_moteur = "fichier SQLite";
    g_medianes.clear();
    if (!g_seulBilan && !g_seulHistoriques)
        mesurerFenetre(racine, donnees, installer(racine, donnees), base, visites);
    if (!g_seulBilan)
        mesurerHistoriques(installer(racine, donnees), base, visites);
    if (g_seulHistoriques)
        return;
    if (!g_garderServeur) {
        QString erreur;
        if (auto s = Store::ouvrir(base, &erreur))
            mesurerBilan(*s, base);
        else
            std::fprintf(stderr, "%s\n", qPrintable(erreur));
    }
    if (g_serveur.isEmpty())
        return;

    // The same practice on the server: a database of its own, made anew, and a data
    // directory holding the same text files and a Serveur.cfg.
    const QString nomBase = QStringLiteral("calvora_bench_%1").arg(visites);
    const QString connexion = g_serveur + QStringLiteral(" dbname=") + nomBase;
    QString rapport, erreur;
    // --serveur-garde: the database of an earlier run is measured again as it is (a
    // profile of the reads alone).
    if (g_garderServeur) {
        g_moteur = "serveur PostgreSQL";
        if (auto s = Store::ouvrirServeur(connexion, &erreur))
            mesurerBilan(*s, base);
        else
            std::fprintf(stderr, "%s\n", qPrintable(erreur));
        return;
    }
    {
        PGconn* c = PQconnectdb(g_serveur.toUtf8().constData());
        PQclear(PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(nomBase).toUtf8().constData()));
        PQclear(PQexec(c, QStringLiteral("CREATE DATABASE %1").arg(nomBase).toUtf8().constData()));
        PQfinish(c);
    }
    if (!copierVersServeur(base, connexion, &rapport, &erreur)) {
        std::fprintf(stderr, "%s\n", qPrintable(erreur));
        return;
    }
    const QString donneesServeur = donnees + QStringLiteral("-serveur");
    QDir(donneesServeur).removeRecursively();
    QDir().mkpath(donneesServeur);
    for (const QString& n : QDir(donnees).entryList(QDir::Files))
        if (!n.endsWith(QLatin1String(".mdb")))
            QFile::copy(QDir(donnees).filePath(n), QDir(donneesServeur).filePath(n));
    ecrireLignes(QDir(donneesServeur).filePath(kFichierServeur), {connexion});
    g_moteur = "serveur PostgreSQL";
    if (auto s = Store::ouvrirServeur(connexion, &erreur))
        mesurerBilan(*s, base);
    else
        std::fprintf(stderr, "%s\n", qPrintable(erreur));
    if (g_seulBilan)
        return;
    mesurerFenetre(racine, donneesServeur, installer(QDir(racine).filePath(QStringLiteral("serveur")), donneesServeur),
                   base, visites);

    std::printf("\n%d visites : serveur / fichier (médianes, ms)\n", visites);
    std::printf("%s %9s %9s %7s\n", colonne("interaction").constData(), "fichier", "serveur", "rapport");
    for (const std::string& nom : g_interactions) {
        const auto f = g_medianes["fichier SQLite"].find(nom);
        const auto sv = g_medianes["serveur PostgreSQL"].find(nom);
        if (f == g_medianes["fichier SQLite"].end() || sv == g_medianes["serveur PostgreSQL"].end())
            continue;
        std::printf("%s %9.2f %9.2f %7.1f\n", colonne(nom.c_str()).constData(), f->second, sv->second,
                    f->second > 0 ? sv->second / f->second : 0.0);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // The screen the window is measured on (--ecran WxH, 1280x1024 unless said): its
    // size decides the window's, and whether the pages scroll.
    QByteArray ecran = "1280x1024";
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--ecran") == 0)
            ecran = argv[i + 1];
    for (int i = 1; i < argc; ++i)
        g_xcb = g_xcb || qstrcmp(argv[i], "--xcb") == 0;
    // Under X11 the screen is the display's own.
    if (g_xcb)
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        choisirEcranHorsEcran(ecran);
    g_ecran = QString::fromLatin1(ecran);
    QApplication app(argc, argv);
    if (g_xcb)
        trouverServeurX();
    DialoguesMuets muets;
    installerDialogues(&muets);
    QStringList args = app.arguments().mid(1);
    const QStringList tous = args;
    args.removeAll(QStringLiteral("--xcb"));
    if (args.removeAll(QStringLiteral("--statistiques")))
        g_statistiques = true;
    if (args.removeAll(QStringLiteral("--bilan")))
        g_seulBilan = true;
    if (args.removeAll(QStringLiteral("--historique")))
        g_seulHistoriques = true;
    if (args.removeAll(QStringLiteral("--serveur-garde")))
        g_seulBilan = g_garderServeur = true;
    // --affichage :N: the same run again under X11 on that display, once this one is done.
    QString affichage;
    if (const auto i = args.indexOf(QStringLiteral("--affichage")); i >= 0 && i + 1 < args.size()) {
        affichage = args[i + 1];
        args.remove(i, 2);
    }
    // --serveur "host=… user=…": the practice measured on that server too (a database
    // calvora_bench_<size> is made anew there).
    if (const auto i = args.indexOf(QStringLiteral("--serveur")); i >= 0 && i + 1 < args.size()) {
        g_serveur = args[i + 1];
        args.remove(i, 2);
    }
    if (const auto i = args.indexOf(QStringLiteral("--ecran")); i >= 0 && i + 1 < args.size())
        args.remove(i, 2);
    if (const auto i = args.indexOf(QStringLiteral("--peinture")); i >= 0 && i + 1 < args.size()) {
        g_peintureNaturelle = args[i + 1] == QLatin1String("naturelle");
        args.remove(i, 2);
    }
    if (args.size() == 2 && args[0] == QLatin1String("--demarrage"))
        return mesurerDemarrage(args[1]);
    std::vector<int> tailles;
    for (const QString& a : args)
        tailles.push_back(a.toInt());
    if (tailles.empty())
        tailles = {50000, 500000, 2000000};
    const QString racine = QDir(QDir::tempPath()).filePath(QStringLiteral("calvora-bench"));
    for (int t : tailles)
        mesurer(racine, g_statistiques ? racine + QStringLiteral("-statistiques") : racine, t);
    if (!affichage.isEmpty()) {
        QStringList encore = tous;
        const auto i = encore.indexOf(QStringLiteral("--affichage"));
        encore.remove(i, 2);
        encore << QStringLiteral("--xcb");
        QProcess x;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), affichage);
        x.setProcessEnvironment(env);
        x.setProcessChannelMode(QProcess::ForwardedChannels);
        x.start(QCoreApplication::applicationFilePath(), encore);
        x.waitForFinished(-1);
    }
    return 0;
}
