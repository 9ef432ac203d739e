// Store replacements interrupted at any point: the upgrade, the repair tool's
// compaction, the copy of the data files. Whatever the moment, the data directory
// keeps a usable Quarvel.mdb holding every row, and the next start recognises what was
// left and finishes or undoes it.
#include "DisquePlein.h"
#include "common/FichierTexte.h"
#include "maintenance/CopieDonnees.h"
#include "store/MiseAJour.h"
#include "store/Reparation.h"
#include "store/Sauvegardes.h"
#include "store/RepertoireDonnees.h"
#include "store/Store.h"
#include "store/Verrou.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace calvora;

namespace {

constexpr int kVisites = 20000;

bool executerSql(const QString& base, const char* sql)
{
    sqlite3* db = connecter(base, SQLITE_OPEN_READWRITE);
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A store of kVisites visits; with trous, as many more were added then deleted, so
// that it has free pages for a compaction to give back. Its extra table Marque, which
// no upgrade copies, tells the store as it was from an upgraded one.
void remplir(const QString& base, bool trous)
{
    ASSERT_TRUE(Store::creer(base));
    auto s = Store::ouvrir(base);
    ASSERT_TRUE(s);
    std::vector<LigneVisite> v;
    for (int i = 0; i < kVisites * (trous ? 2 : 1); ++i)
        v.push_back({0, QStringLiteral("DUPONT"), QStringLiteral("LABO %1").arg(i % 300), QStringLiteral("%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                     QStringLiteral("03"), QString::number(2000 + i % 20), QStringLiteral("10H00")});
    ASSERT_TRUE(s->ajouterVisites(v));
    s.reset();
    if (trous) {
        ASSERT_TRUE(executerSql(base, "DELETE FROM Visite WHERE Num % 2 = 0"));
    }
    ASSERT_TRUE(executerSql(base, "CREATE TABLE Marque (x)"));
}

qint64 visites(const QString& base)
{
    auto s = Store::ouvrir(base);
    return s && s->verifierIntegrite().isEmpty() ? *s->compter(QStringLiteral("Visite")) : -1;
}

bool marquee(const QString& base)
{
    auto s = Store::ouvrir(base);
    return s && s->tables()->contains(QStringLiteral("Marque"));
}

QStringList fichiers(const QString& dossier)
{
    return QDir(dossier).entryList(QDir::Files, QDir::Name);
}

struct Interruption {
    int tuees = 0;    // killed before the end
    int finies = 0;   // the routine was done when the kill came
};

// Starts the helper on a routine and kills it after delai microseconds of the routine
// itself (-1: lets it finish and returns how long the routine took).
qint64 lancerEtTuer(const QStringList& args, qint64 delai, Interruption* compte)
{
    QProcess p;
    p.start(QStringLiteral(CALVORA_INTERROMPRE), args);
    EXPECT_TRUE(p.waitForStarted());
    // "debut" says the routine starts now.
    while (!p.canReadLine() && p.state() == QProcess::Running)
        p.waitForReadyRead(5000);
    p.readLine();
    if (delai >= 0) {
        ::usleep(useconds_t(delai));
        ::kill(pid_t(p.processId()), SIGKILL);
    }
    EXPECT_TRUE(p.waitForFinished(60000));
    const bool tuee = p.exitStatus() == QProcess::CrashExit;
    if (compte)
        ++(tuee ? compte->tuees : compte->finies);
    if (!tuee) {
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    const QByteArray fin = p.readAllStandardOutput();
    const int i = fin.indexOf("duree ");
    return i < 0 ? 0 : fin.mid(i + 6).trimmed().toLongLong();
}

// Kill moments spread evenly over the routine's measured length (and a little past
// it, so that the end of the routine is covered too).
class ReprisesTest : public ::testing::Test {
protected:
    static constexpr int kEssais = 40;
    std::mt19937 alea{20261213};

    template <class Preparer, class Args, class Verifier>
    Interruption tuerAuHasard(Preparer preparer, Args args, Verifier verifier)
    {
        // The shortest of three runs: one run slowed by the rest of the machine (the
        // tests run side by side) would send most kills after the routine's end.
        qint64 duree = -1;
        for (int i = 0; i < 3; ++i) {
            QTemporaryDir mesure;
            preparer(mesure.path());
            const qint64 d = lancerEtTuer(args(mesure.path()), -1, nullptr);
            duree = duree < 0 ? d : std::min(duree, d);
        }
        EXPECT_GT(duree, 0);
        Interruption compte;
        for (int essai = 0; essai < kEssais && !HasFailure(); ++essai) {
            QTemporaryDir d;
            preparer(d.path());
            const qint64 delai = std::uniform_int_distribution<qint64>(0, duree * 11 / 10)(alea);
            lancerEtTuer(args(d.path()), delai, &compte);
            SCOPED_TRACE(QStringLiteral("essai %1, tué après %2 µs sur %3").arg(essai).arg(delai).arg(duree).toStdString());
            verifier(d.path());
        }
        return compte;
    }
};

// The store and the shipped store, prepared once and copied for every attempt.
class Modeles {
public:
    Modeles()
    {
        remplir(d.filePath("source.mdb"), true);
        Store::creer(d.filePath("livree.mdb"));
    }
    QString source() const { return d.filePath("source.mdb"); }
    QString livree() const { return d.filePath("livree.mdb"); }

private:
    QTemporaryDir d;
};

const Modeles& modeles()
{
    static const Modeles m;
    return m;
}

void preparerMiseAJour(const QString& racine)
{
    QDir(racine).mkdir("programme");
    QDir(racine).mkdir("donnees");
    QFile::copy(modeles().source(), racine + "/donnees/Quarvel.mdb");
    QFile::copy(modeles().livree(), racine + "/programme/" + kBaseLivree);
}

// What a start does before it looks for an upgrade to run, then that upgrade.
void demarrerApres(const QString& programme, const QString& donnees, QStringList* comptesRendus)
{
    QString compteRendu, erreur;
    ASSERT_TRUE(reprendreMiseAJour(programme, donnees, &compteRendu, &erreur)) << erreur.toStdString();
    if (!compteRendu.isEmpty())
        *comptesRendus << compteRendu;
    const QString restes = nettoyerRestes(donnees);
    if (!restes.isEmpty())
        *comptesRendus << restes;
    if (QFileInfo::exists(cheminDans(programme, kBaseLivree))) {
        ASSERT_TRUE(Mettre_A_Jour_Base(programme, donnees, &erreur)) << erreur.toStdString();
    }
}

// The state every start must reach: the upgraded store in service, the store as it
// was kept once as Ancien_Quarvel.mdb, the shipped store gone, no leftover.
void verifierMiseAJourFaite(const QString& programme, const QString& donnees)
{
    EXPECT_EQ(visites(donnees + "/Quarvel.mdb"), kVisites);
    EXPECT_FALSE(marquee(donnees + "/Quarvel.mdb"));
    EXPECT_EQ(visites(donnees + "/" + kAncienneBase), kVisites);
    EXPECT_TRUE(marquee(donnees + "/" + kAncienneBase)) << "the kept store must be the one from before the upgrade";
    EXPECT_EQ(fichiers(programme), QStringList{});
    EXPECT_EQ(fichiers(donnees), (QStringList{kAncienneBase, kBase}));
}

} // namespace

TEST_F(ReprisesTest, MiseAJourTueeAuHasard)
{
    QStringList comptesRendus;
    const Interruption c = tuerAuHasard(
        preparerMiseAJour,
        [](const QString& r) { return QStringList{"maj", r + "/programme", r + "/donnees"}; },
        [&](const QString& r) {
            // Never a moment without the store.
            ASSERT_TRUE(QFileInfo::exists(r + "/donnees/Quarvel.mdb"));
            demarrerApres(r + "/programme", r + "/donnees", &comptesRendus);
            verifierMiseAJourFaite(r + "/programme", r + "/donnees");
        });
    EXPECT_GE(c.tuees, kEssais / 4);
    std::printf("[ mesure ] mise à jour : %d tuées, %d finies, %lld reprises annoncées\n", c.tuees, c.finies,
                static_cast<long long>(comptesRendus.size()));
}

// A restore killed at any moment leaves the store as it was or the copy in its place,
// never without one; the copy it was reading in beside the store (as large as the
// store) is removed by the next start, which found it kept by every start before.
TEST_F(ReprisesTest, RestaurationTueeAuHasard)
{
    const Interruption c = tuerAuHasard(
        [](const QString& r) {
            ASSERT_TRUE(Store::creer(r + "/Quarvel.mdb"));
            ASSERT_TRUE(QDir(r).mkdir(kDossierSauvegardes));
            ASSERT_TRUE(QFile::copy(modeles().source(), r + "/Sauvegardes/Quarvel 2000-01-01 00.00.00.000.mdb"));
        },
        [](const QString& r) {
            return QStringList{"restaurer", r, r + "/Sauvegardes/Quarvel 2000-01-01 00.00.00.000.mdb"};
        },
        [&](const QString& r) {
            ASSERT_TRUE(QFileInfo::exists(r + "/Quarvel.mdb"));
            nettoyerRestes(r);
            const qint64 n = visites(r + "/Quarvel.mdb");
            EXPECT_TRUE(n == 0 || n == kVisites) << n;
            QStringList restent = fichiers(r);
            restent.removeAll(kFichierVerrou);
            EXPECT_EQ(restent, QStringList{kBase});
        });
    EXPECT_GE(c.tuees, kEssais / 4);
    std::printf("[ mesure ] restauration : %d tuées, %d finies\n", c.tuees, c.finies);
}

// Each state the upgrade passes through, as a kill leaves it, and what the next start
// makes of it.
TEST(Reprise, EtatsDeLaMiseAJour)
{
    struct Cas {
        const char* etat;
        bool copieFaite, livreeRetiree, ancienneGardee, enPlace;
        const char* annonce; // what the start says, empty: nothing
    };
    const Cas cas[] = {
        {"rien fait", false, false, false, false, ""},
        {"copie faite", true, false, false, false, "va être refaite"},
        {"base livrée retirée", true, true, false, false, "a été terminée"},
        {"ancienne gardée", true, true, true, false, "a été terminée"},
        {"nouvelle en place", true, true, true, true, "a été terminée"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.etat);
        QTemporaryDir d;
        preparerMiseAJour(d.path());
        const QString prog = d.filePath("programme"), donnees = d.filePath("donnees");
        // An older kept store, to be replaced by the store in use.
        QFile::copy(modeles().livree(), cheminDans(donnees, kAncienneBase));
        if (c.copieFaite) {
            ASSERT_TRUE(copierDansBaseLivree(cheminDans(donnees, kBase), cheminDans(prog, kBaseLivree),
                                             cheminDans(donnees, kBaseMiseAJour)));
        }
        if (c.livreeRetiree) {
            ASSERT_TRUE(QFile::rename(cheminDans(prog, kBaseLivree), cheminDans(prog, kBaseLivreeEnCours)));
        }
        if (c.ancienneGardee) {
            QFile::remove(cheminDans(donnees, kAncienneBase));
            ASSERT_TRUE(QFile::copy(cheminDans(donnees, kBase), cheminDans(donnees, kAncienneBase)));
        }
        if (c.enPlace) {
            ASSERT_EQ(::rename(QFile::encodeName(cheminDans(donnees, kBaseMiseAJour)).constData(),
                               QFile::encodeName(cheminDans(donnees, kBase)).constData()),
                      0);
        }
        QStringList annonces;
        demarrerApres(prog, donnees, &annonces);
        verifierMiseAJourFaite(prog, donnees);
        if (*c.annonce) {
            ASSERT_EQ(annonces.size(), 1);
            EXPECT_TRUE(annonces[0].contains(QString::fromUtf8(c.annonce))) << annonces[0].toStdString();
        } else {
            EXPECT_EQ(annonces, QStringList{});
        }
    }
}

TEST_F(ReprisesTest, CompactageTueAuHasard)
{
    const qint64 avant = QFileInfo(modeles().source()).size();
    int annonces = 0;
    const Interruption c = tuerAuHasard(
        [](const QString& r) { QFile::copy(modeles().source(), r + "/Quarvel.mdb"); },
        [](const QString& r) { return QStringList{"compacter", r}; },
        [&](const QString& r) {
            ASSERT_TRUE(QFileInfo::exists(r + "/Quarvel.mdb"));
            if (!nettoyerRestes(r).isEmpty())
                ++annonces;
            EXPECT_EQ(visites(r + "/Quarvel.mdb"), kVisites);
            QStringList restent = fichiers(r);
            restent.removeAll(kFichierVerrou);
            if (QFileInfo::exists(r + "/" + kAncienneBaseFendrel)) {
                // Compacted: the kept file is the store as it was.
                EXPECT_LT(QFileInfo(r + "/Quarvel.mdb").size(), avant);
                EXPECT_EQ(visites(r + "/" + kAncienneBaseFendrel), kVisites);
                EXPECT_EQ(restent, (QStringList{kBase, kAncienneBaseFendrel}));
            } else {
                EXPECT_EQ(QFileInfo(r + "/Quarvel.mdb").size(), avant);
                EXPECT_EQ(restent, QStringList{kBase});
            }
        });
    EXPECT_GE(c.tuees, kEssais / 4);
    std::printf("[ mesure ] compactage : %d tués, %d finis, %d restes annoncés\n", c.tuees, c.finies, annonces);
}

TEST_F(ReprisesTest, CopieTueeAuHasard)
{
    // The destination holds an older store, which must stay whole until the new one
    // replaces it.
    const Interruption c = tuerAuHasard(
        [](const QString& r) {
            QDir(r).mkdir("destination");
            QFile::copy(modeles().source(), r + "/Quarvel.mdb");
            QFile::copy(modeles().livree(), r + "/destination/Quarvel.mdb");
        },
        [](const QString& r) { return QStringList{"copier", r + "/Quarvel.mdb", r + "/destination/Quarvel.mdb"}; },
        [&](const QString& r) {
            const qint64 n = visites(r + "/destination/Quarvel.mdb");
            EXPECT_TRUE(n == 0 || n == kVisites) << n;
            // The next copy goes through whatever the killed one left.
            QString erreur;
            ASSERT_TRUE(copierFichier(r + "/Quarvel.mdb", r + "/destination/Quarvel.mdb", &erreur));
            EXPECT_EQ(visites(r + "/destination/Quarvel.mdb"), kVisites);
            EXPECT_EQ(fichiers(r + "/destination"), QStringList{kBase});
        });
    EXPECT_GE(c.tuees, kEssais / 4);
    std::printf("[ mesure ] copie : %d tuées, %d finies\n", c.tuees, c.finies);
}

// A second workstation looking at the folder while the store is replaced again and
// again never finds it missing.
TEST(Reprise, JamaisDeMomentSansBase)
{
    QTemporaryDir d;
    const QString base = d.filePath("Quarvel.mdb");
    ASSERT_TRUE(Store::creer(base));
    std::atomic<bool> fini{false};
    std::atomic<int> absente{0};
    std::thread poste([&] {
        const QByteArray b = QFile::encodeName(base);
        struct stat st {};
        while (!fini)
            if (::stat(b.constData(), &st) != 0)
                ++absente;
    });
    QString erreur;
    for (int i = 0; i < 500 && absente == 0; ++i) {
        ASSERT_TRUE(QFile::copy(base, d.filePath("New.mdb")));
        ASSERT_TRUE(mettreEnPlace(d.filePath("New.mdb"), base, d.filePath("ancien.mdb"), &erreur))
            << erreur.toStdString();
    }
    fini = true;
    poste.join();
    EXPECT_EQ(absente, 0);
}

// A store file that replaces another keeps its mode and group, so that a store shared
// by a group stays writable by the other workstations.
TEST(Reprise, LaNouvelleBaseGardeLesDroitsDeLAncienne)
{
    QTemporaryDir d;
    const QString base = d.filePath("Quarvel.mdb");
    ASSERT_TRUE(Store::creer(base));
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0660), 0);
    ASSERT_TRUE(Store::creer(d.filePath("New.mdb")));
    ASSERT_EQ(::chmod(QFile::encodeName(d.filePath("New.mdb")).constData(), 0600), 0);
    ASSERT_TRUE(mettreEnPlace(d.filePath("New.mdb"), base, d.filePath("ancien.mdb")));
    EXPECT_EQ(QFileInfo(base).permissions(), QFileInfo(d.filePath("ancien.mdb")).permissions());

    // The same through the upgrade, whose new store comes from the shipped file.
    QDir(d.path()).mkdir("programme");
    ASSERT_TRUE(Store::creer(d.filePath("programme/" + kBaseLivree)));
    ASSERT_EQ(::chmod(QFile::encodeName(d.filePath("programme/" + kBaseLivree)).constData(), 0644), 0);
    ASSERT_TRUE(Mettre_A_Jour_Base(d.filePath("programme"), d.path()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(base).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    // The same through a restore, whose store is read in from a safety copy by a process
    // whose own rule is the owner's alone (the copy is 0600).
    const mode_t masque = ::umask(077);
    ASSERT_TRUE(faireSauvegarde(d.path()));
    QString erreur;
    ASSERT_TRUE(restaurerSauvegarde(d.path(), sauvegardes(d.path()).constLast(), &erreur)) << erreur.toStdString();
    ::umask(masque);
    ASSERT_EQ(::stat(QFile::encodeName(base).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// The shipped store that cannot be taken out of the program directory would make
// every start upgrade again, replacing the kept store each time: no upgrade then.
TEST(Reprise, BaseLivreeQuiNePeutPasEtreRetireeEmpecheLaMiseAJour)
{
    QTemporaryDir d;
    preparerMiseAJour(d.path());
    const QString prog = d.filePath("programme"), donnees = d.filePath("donnees");
    // What blocks the rename here is a non-empty folder under the name it goes to (the
    // tests run as any user, and a folder without write access stops nobody who is
    // root).
    ASSERT_TRUE(QDir(prog).mkpath(kBaseLivreeEnCours + "/x"));
    QString erreur;
    EXPECT_FALSE(Mettre_A_Jour_Base(prog, donnees, &erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("recommencerait à chaque démarrage"))) << erreur.toStdString();
    EXPECT_TRUE(marquee(cheminDans(donnees, kBase)));
    EXPECT_TRUE(QFileInfo::exists(cheminDans(prog, kBaseLivree)));
    EXPECT_EQ(fichiers(donnees), QStringList{kBase});
}

// The upgrade into the shipped store on a full disk (a file size limit stands for it,
// even for root): it fails, and leaves neither the store it was writing nor that
// store's rollback journal beside the practice's; the next try, with room again, does it.
TEST(Reprise, MiseAJourSurUnDisquePleinNeLaisseRien)
{
    for (const qint64 place : {qint64(4096), qint64(0)}) {
        SCOPED_TRACE(place);
        QTemporaryDir d;
        preparerMiseAJour(d.path());
        const QString prog = d.filePath("programme"), donnees = d.filePath("donnees");
        // Room for a few pages (the shipped store cannot be copied), or for the shipped
        // store and a page more (the rows cannot be).
        const qint64 limite = place ? place : QFileInfo(cheminDans(prog, kBaseLivree)).size() + 4096;
        QString erreur;
        bool fait;
        {
            const essai::DisquePlein plein{rlim_t(limite)};
            ASSERT_TRUE(plein.pose());
            fait = Mettre_A_Jour_Base(prog, donnees, &erreur);
        }
        EXPECT_FALSE(fait);
        EXPECT_FALSE(erreur.isEmpty());
        EXPECT_EQ(fichiers(donnees), QStringList{kBase});
        EXPECT_TRUE(marquee(cheminDans(donnees, kBase)));
        EXPECT_EQ(fichiers(prog), QStringList{kBaseLivree});
        ASSERT_TRUE(Mettre_A_Jour_Base(prog, donnees, &erreur)) << erreur.toStdString();
        verifierMiseAJourFaite(prog, donnees);
    }
}

// A repair waits for every main program to be closed: one holding the store, in a
// process of its own, makes it stop before anything is touched.
TEST(Reprise, ReparationAttendLaFermetureDeCalvora)
{
    QTemporaryDir d;
    ASSERT_TRUE(Store::creer(d.filePath("Quarvel.mdb")));
    const qint64 taille = QFileInfo(d.filePath("Quarvel.mdb")).size();
    QProcess calvora;
    calvora.start(QStringLiteral(CALVORA_INTERROMPRE), {"tenir", d.path()});
    ASSERT_TRUE(calvora.waitForStarted());
    while (!calvora.readAllStandardOutput().contains("pret") && calvora.state() == QProcess::Running)
        calvora.waitForReadyRead(5000);
    const ResultatReparation r = reparerEtCompacterBase(d.path());
    EXPECT_EQ(r.etat, ResultatReparation::Etat::Occupee);
    EXPECT_TRUE(r.message.contains(QStringLiteral("Fermez Calvora"))) << r.message.toStdString();
    EXPECT_EQ(QFileInfo(d.filePath("Quarvel.mdb")).size(), taille);
    EXPECT_FALSE(QFileInfo::exists(d.filePath(kAncienneBaseFendrel)));
    calvora.kill();
    calvora.waitForFinished();
    // Once it is gone, the repair runs.
    EXPECT_EQ(reparerEtCompacterBase(d.path()).etat, ResultatReparation::Etat::Terminee);
}

// A replacement refused half-way (the kept copy cannot take its name) leaves the store
// in use as it was, and neither the new file nor a scratch file behind; the repair
// tool says it failed.
TEST(Reprise, RemplacementRefuseLaisseLaBaseEnPlace)
{
    QTemporaryDir d;
    const QString base = d.filePath(kBase);
    remplir(base, true);
    const qint64 taille = QFileInfo(base).size();
    ASSERT_TRUE(QDir(d.path()).mkpath(kAncienneBaseFendrel + "/occupe"));
    const ResultatReparation r = reparerEtCompacterBase(d.path());
    EXPECT_EQ(r.etat, ResultatReparation::Etat::Echec);
    EXPECT_TRUE(r.message.contains(kAncienneBaseFendrel)) << r.message.toStdString();
    EXPECT_EQ(QFileInfo(base).size(), taille);
    EXPECT_EQ(visites(base), kVisites);
    EXPECT_TRUE(marquee(base));
    QStringList restent = fichiers(d.path());
    restent.removeAll(kFichierVerrou);
    EXPECT_EQ(restent, QStringList{kBase});
}

// The upgrade's last step, the rename over the store, refused (here the name the store
// in use is kept under is taken by a folder): the store in use is as it was, the
// shipped store is back in the program directory, and the next start does not take
// this for an interrupted upgrade: it says nothing of one and upgrades again.
TEST(Reprise, RenommageFinalRefuseRemetLaBaseLivree)
{
    QTemporaryDir d;
    preparerMiseAJour(d.path());
    const QString prog = d.filePath("programme"), donnees = d.filePath("donnees");
    ASSERT_TRUE(QDir(donnees).mkpath(kAncienneBase + "/occupe"));
    QString erreur;
    EXPECT_FALSE(Mettre_A_Jour_Base(prog, donnees, &erreur));
    EXPECT_TRUE(erreur.contains(kAncienneBase)) << erreur.toStdString();
    EXPECT_TRUE(marquee(cheminDans(donnees, kBase)));
    EXPECT_TRUE(QFileInfo::exists(cheminDans(prog, kBaseLivree)));
    EXPECT_FALSE(QFileInfo::exists(cheminDans(prog, kBaseLivreeEnCours)));
    QString compteRendu;
    ASSERT_TRUE(reprendreMiseAJour(prog, donnees, &compteRendu, &erreur)) << erreur.toStdString();
    EXPECT_EQ(compteRendu, QString());
    EXPECT_TRUE(marquee(cheminDans(donnees, kBase)));
    EXPECT_TRUE(baseLivreeEnAttente(prog));
    // With the name free again, the upgrade goes through.
    ASSERT_TRUE(QDir(cheminDans(donnees, kAncienneBase)).removeRecursively());
    ASSERT_TRUE(Mettre_A_Jour_Base(prog, donnees, &erreur)) << erreur.toStdString();
    EXPECT_FALSE(marquee(cheminDans(donnees, kBase)));
    EXPECT_FALSE(QFileInfo::exists(cheminDans(prog, kBaseLivree)));
}

// A safety copy made while another connection writes is a copy of one moment: sound,
// and holding whole transactions only. The last 20 copies are kept.
TEST(Sauvegardes, CopieCoherentePendantLesEcrituresEtVingtGardees)
{
    QTemporaryDir d;
    const QString base = d.filePath(kBase);
    ASSERT_TRUE(Store::creer(base));
    std::atomic<bool> fini{false};
    std::atomic<int> lots{0};
    std::thread autrePoste([&] {
        auto s = Store::ouvrir(base);
        std::vector<LigneVisite> lot(10, LigneVisite{0, "MARTIN", "LABO", "01", "02", "2015", ""});
        while (!fini) {
            if (s->ajouterVisites(lot)) // ten rows a transaction
                ++lots;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (lots < 3)
        std::this_thread::yield();
    QStringList copies;
    for (int i = 0; i < 22; ++i) {
        QString copie, erreur;
        ASSERT_TRUE(faireSauvegarde(d.path(), &copie, &erreur)) << erreur.toStdString();
        copies << copie;
    }
    fini = true;
    autrePoste.join();
    qint64 avant = 0;
    for (const QString& c : copies.mid(2)) {
        ASSERT_TRUE(QFileInfo::exists(c)) << c.toStdString();
        const qint64 n = visites(c); // -1 unless sound
        ASSERT_GE(n, avant) << c.toStdString();
        EXPECT_EQ(n % 10, 0) << "a transaction cut in two in " << c.toStdString();
        avant = n;
    }
    EXPECT_GT(avant, 0);
    for (const QString& c : copies.mid(0, 2))
        EXPECT_FALSE(QFileInfo::exists(c));
    EXPECT_EQ(sauvegardes(d.path()).size(), kSauvegardesGardees);
    EXPECT_EQ(sauvegardes(d.path()).first(), copies.last());
}

// The purge's safety copy is made under the purge's own write lock: no other
// workstation can book between the copy and the deletion, so the copy holds every visit
// the purge removes. A copy that fails leaves every visit in place, and a year without
// visits makes no copy.
TEST(Sauvegardes, LaPurgeEtSaCopieSousUnMemeVerrou)
{
    QTemporaryDir d;
    const QString base = d.filePath(kBase);
    ASSERT_TRUE(Store::creer(base));
    auto s = Store::ouvrir(base);
    std::vector<LigneVisite> v;
    for (int j = 1; j <= 28; ++j)
        for (const char* an : {"2012", "2014"})
            v.push_back({0, "DUPONT", QStringLiteral("LABO %1").arg(j), QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0')),
                         "03", an, ""});
    ASSERT_TRUE(s->ajouterVisites(v));

    int copies = 0;
    EXPECT_EQ(s->purgerAnnee("2011", [&] { return ++copies, true; }), 0);
    EXPECT_EQ(copies, 0);

    int refusAutrePoste = SQLITE_OK;
    QString copie, erreur;
    const int n = s->purgerAnnee("2012", [&] {
        sqlite3* autre = connecter(base, SQLITE_OPEN_READWRITE);
        sqlite3_busy_timeout(autre, 0);
        refusAutrePoste = sqlite3_exec(autre, "INSERT INTO Visite (Labo, Medecin, Jour, Mois, An, Heure) "
                                              "VALUES ('LABO 1', 'DUPONT', '01', '04', '2012', '')",
                                       nullptr, nullptr, nullptr);
        sqlite3_close(autre);
        return faireSauvegarde(d.path(), &copie, &erreur);
    });
    ASSERT_EQ(n, 28) << erreur.toStdString() << s->derniereErreur().toStdString();
    EXPECT_EQ(refusAutrePoste, SQLITE_BUSY);
    EXPECT_EQ(visites(copie), 56);
    EXPECT_EQ(visites(base), 28);

    EXPECT_EQ(s->purgerAnnee("2014", [] { return false; }), -1);
    EXPECT_EQ(visites(base), 28);
    // The lock is given back: the other workstation books again.
    EXPECT_GT(s->ajouterVisite({0, "DUPONT", "LABO 1", "02", "04", "2014", ""}), 0);
}

// A copy holds every commit, also from a store another tool left in write-ahead-log
// mode, whose last commits are still in its log.
TEST(Sauvegardes, CopieDUneBaseEnJournalOuEnJournalAnticipe)
{
    for (const char* mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir d;
        const QString base = d.filePath(kBase);
        ASSERT_TRUE(Store::creer(base));
        sqlite3* outil = connecter(base, SQLITE_OPEN_READWRITE);
        ASSERT_EQ(sqlite3_exec(outil,
                               QByteArray("PRAGMA journal_mode=") + mode +
                                   "; PRAGMA wal_autocheckpoint=0; INSERT INTO Visite (Labo, Medecin, Jour, Mois, An, "
                                   "Heure) VALUES ('A', 'DUPONT', '01', '04', '2012', '')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const QString copie = d.filePath("copie.mdb");
        QString erreur;
        EXPECT_TRUE(copierEnLigne(base, copie, &erreur)) << erreur.toStdString();
        sqlite3_close(outil);
        EXPECT_EQ(visites(copie), 1);
    }
}

// A workstation stopped in the middle of a commit leaves part of it in the store file
// and the rest in its journal. A copy made then holds the store as it was before that
// commit: not the half-written file, and not a refusal.
TEST(Sauvegardes, CopieApresUnPosteArreteAuMilieuDUnEnregistrement)
{
    QTemporaryDir d;
    const QString base = d.filePath(kBase);
    remplir(base, false);
    QProcess poste;
    poste.start(QStringLiteral(CALVORA_INTERROMPRE), {"stopper", base, "0"});
    ASSERT_TRUE(poste.waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(base + "-journal"));
    // What a plain copy of the file alone would give.
    ASSERT_TRUE(QFile::copy(base, d.filePath("octets.mdb")));
    ASSERT_NE(visites(d.filePath("octets.mdb")), kVisites);

    QString copie;
    QString erreur;
    ASSERT_TRUE(faireSauvegarde(d.path(), &copie, &erreur)) << erreur.toStdString();
    EXPECT_EQ(visites(copie), kVisites);
    EXPECT_EQ(visites(base), kVisites);
}

namespace {

// The system's file layer as SQLite sees it, watched: which journals were deleted, and
// whether the engine asked for the deletion to reach the disk (the folder synced)
// before it reported the commit, or the rollback, as done.
struct SuppressionsDeJournaux {
    static inline sqlite3_vfs* dessous = nullptr;
    static inline std::vector<std::pair<QString, bool>> faites;
    sqlite3_vfs temoin{};

    static int supprimer(sqlite3_vfs*, const char* chemin, int dossierSynchronise)
    {
        if (QByteArray(chemin).endsWith("-journal"))
            faites.emplace_back(QFileInfo(QString::fromUtf8(chemin)).fileName(), dossierSynchronise != 0);
        return dessous->xDelete(dessous, chemin, dossierSynchronise);
    }
    SuppressionsDeJournaux()
    {
        dessous = sqlite3_vfs_find(nullptr);
        temoin = *dessous;
        temoin.zName = "calvora-temoin";
        temoin.pNext = nullptr;
        temoin.xDelete = &supprimer;
        sqlite3_vfs_register(&temoin, 1);
    }
    ~SuppressionsDeJournaux()
    {
        sqlite3_vfs_unregister(&temoin);
        sqlite3_vfs_register(dessous, 1);
    }
};

} // namespace

// A commit is reported once its journal's deletion is on the disk: a power cut just
// after a booking was acknowledged must not bring the journal back, which the next
// opening would roll back, undoing the booking. So with every connection the programs
// make to a store file: the store's own (booking, repair), the raw ones (import,
// upgrade) and the safety copy's (writing the copy of a store in write-ahead-log mode).
TEST(Durabilite, ChaqueConnexionRendDurableLaFinDuJournal)
{
    const struct {
        const char* cas;
        std::function<void(const QString& dossier, const QString& base)> preparer, faire;
    } cas[] = {
        {"enregistrement par le magasin", [](const QString&, const QString& base) { ASSERT_TRUE(Store::creer(base)); },
         [](const QString&, const QString& base) {
             auto s = Store::ouvrir(base);
             ASSERT_TRUE(s);
             ASSERT_TRUE(s->ajouterVisites({{0, "DUPONT", "ALPHA", "05", "03", "2014", "10H30"}}));
         }},
        {"connexion directe (importation, mise à jour)",
         [](const QString&, const QString& base) { ASSERT_TRUE(Store::creer(base)); },
         [](const QString&, const QString& base) { ASSERT_TRUE(executerSql(base, "INSERT INTO Labo (Labo) VALUES ('A')")); }},
        {"copie de sécurité d'une base en journal anticipé",
         [](const QString&, const QString& base) {
             ASSERT_TRUE(Store::creer(base));
             ASSERT_TRUE(executerSql(base, "PRAGMA journal_mode=WAL"));
         },
         [](const QString& dossier, const QString&) {
             QString erreur;
             ASSERT_TRUE(faireSauvegarde(dossier, nullptr, &erreur)) << erreur.toStdString();
         }},
        {"réparation",
         [](const QString&, const QString& base) {
             ASSERT_TRUE(Store::creer(base));
             ASSERT_TRUE(executerSql(base, "INSERT INTO Labo (Labo) VALUES ('A')"));
         },
         [](const QString& dossier, const QString&) {
             const auto r = reparerEtCompacterBase(dossier);
             ASSERT_EQ(r.etat, ResultatReparation::Etat::Terminee) << r.message.toStdString();
         }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        QTemporaryDir d;
        const QString base = d.filePath(kBase);
        c.preparer(d.path(), base);
        if (::testing::Test::HasFatalFailure())
            return;
        SuppressionsDeJournaux suppressions;
        SuppressionsDeJournaux::faites.clear();
        c.faire(d.path(), base);
        const auto faites = SuppressionsDeJournaux::faites;
        ASSERT_FALSE(faites.empty());
        for (const auto& [journal, durable] : faites)
            EXPECT_TRUE(durable) << journal.toStdString();
    }
}

// A copy is the store's bytes, whatever its page size and length (a length that is no
// whole number of disk blocks is written through the cache), and on a file system in
// memory, which may refuse writes past the cache.
TEST(Sauvegardes, CopieOctetPourOctetQuellesQueSoientLesPagesEtLeDisque)
{
    QTemporaryDir surDisque;
    QTemporaryDir enMemoire(QStringLiteral("/dev/shm/calvora-XXXXXX"));
    for (const QTemporaryDir* d : {&surDisque, &enMemoire}) {
        if (!d->isValid())
            continue;
        for (int taillePage : {512, 1024, 4096, 65536}) {
            SCOPED_TRACE(d->path().toStdString() + " " + std::to_string(taillePage));
            const QString base = d->filePath(QStringLiteral("p%1.mdb").arg(taillePage));
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(base.toUtf8().constData(), &db), SQLITE_OK);
            const QByteArray sql = "PRAGMA page_size=" + QByteArray::number(taillePage) +
                                   "; CREATE TABLE t (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 3000) INSERT INTO t SELECT printf('%0*d', i % 97 + 1, i) FROM n";
            ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            const QString copie = base + QStringLiteral(".copie");
            QString erreur;
            ASSERT_TRUE(copierEnLigne(base, copie, &erreur)) << erreur.toStdString();
            QFile a(base), b(copie);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            if (taillePage < 4096) { // the fixture ends within a disk block
                ASSERT_NE(a.size() % 4096, 0);
            }
            EXPECT_TRUE(a.readAll() == b.readAll());
        }
    }
}
