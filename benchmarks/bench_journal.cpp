// What the journal of changes costs a booking and a deletion, and how much room it takes.
// Not a test: built with -DCALVORA_BENCHMARKS=ON and run by hand:
//
//   build/outils/bench_journal STORE [changes]
//
// STORE is a practice's store (bench_fenetre's generated one, Quarvel.mdb of
// $TMPDIR/calvora-bench/<visits>), copied twice: one copy as it is, one without the
// journal's triggers. On each, a visit of a busy doctor and laboratory is booked and then
// deleted through the store's own routines, the two copies in turn, and the CPU and wall
// time of each write taken; the medians are printed side by side. Then, on a new empty
// store, `changes` changes (100,000 by default: bookings, moves and deletions in turn) and
// the room the journal takes in the file.
#include "store/Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <vector>

using namespace calvora;

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool executer(const QString& base, const char* sql)
{
    sqlite3* db = connecter(base, SQLITE_OPEN_READWRITE);
    char* msg = nullptr;
    const bool ok = db && sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", sql, msg ? msg : "?");
    sqlite3_free(msg);
    sqlite3_close(db);
    return ok;
}

struct Mesures {
    std::vector<double> cpuReserver, murReserver, cpuSupprimer, murSupprimer;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "bench_journal STORE [changes]\n");
        return 2;
    }
    const int changements = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir d;
    const QString avec = d.filePath(QStringLiteral("avec.mdb")), sans = d.filePath(QStringLiteral("sans.mdb"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), avec) || !QFile::copy(QString::fromLocal8Bit(argv[1]), sans))
        return 2;
    // The store is brought to this version's layout once (the start would), then the
    // copy without journal loses its triggers: the same writes, nothing journaled.
    for (const QString& b : {avec, sans}) {
        QString e;
        if (!Store::ouvrir(b, &e, Store::Format::Mettre)) {
            std::fprintf(stderr, "%s\n", qPrintable(e));
            return 2;
        }
    }
    for (const char* t : {"Visite", "Labo", "Passage", "Produit"})
        for (const char* g : {"Ajout", "Maj", "Suppression"})
            if (!executer(sans, QStringLiteral("DROP TRIGGER %1_Journal_%2").arg(t, g).toUtf8().constData()))
                return 2;
    auto sa = Store::ouvrir(avec, nullptr, Store::Format::Tel), ss = Store::ouvrir(sans, nullptr, Store::Format::Tel);
    const qint64 visites = *sa->compter(QStringLiteral("Visite"));
    // A busy doctor and laboratory: the first visit's.
    const auto premiere = sa->visiteParNum(1);
    const LigneVisite modele = premiere.ok() && *premiere ? **premiere : LigneVisite{0, "MEDECIN 01", "LABO 0001"};
    Mesures m[2];
    Store* s[2] = {sa.get(), ss.get()};
    const auto toujours = [](int, const QString&) { return true; };
    for (int tour = 0; tour < 400; ++tour) {
        for (int i : {tour % 2, 1 - tour % 2}) {
            LigneVisite v = modele;
            v.jour = QStringLiteral("%1").arg(1 + tour % 28, 2, 10, QLatin1Char('0'));
            v.mois = QStringLiteral("07");
            v.an = QStringLiteral("2031");
            QElapsedTimer mur;
            double c = cpuMs();
            mur.start();
            const auto r = s[i]->reserverVisite(v, toujours);
            m[i].cpuReserver.push_back(cpuMs() - c);
            m[i].murReserver.push_back(double(mur.nsecsElapsed()) / 1e6);
            if (r.etat != Store::Reservation::Etat::Enregistree) {
                std::fprintf(stderr, "réservation refusée : %s\n", qPrintable(s[i]->derniereErreur()));
                return 1;
            }
            const qint64 num = s[i]->visitesJour(v.medecin, v.jour, v.mois, v.an)->back().num;
            c = cpuMs();
            mur.restart();
            const bool ok = s[i]->supprimerVisiteNum(num, v.labo, v.medecin);
            m[i].cpuSupprimer.push_back(cpuMs() - c);
            m[i].murSupprimer.push_back(double(mur.nsecsElapsed()) / 1e6);
            if (!ok)
                return 1;
        }
    }
    std::printf("%lld visites ; médianes de 400 (ms)      CPU avec  CPU sans  écart   mur avec  mur sans\n",
                static_cast<long long>(visites));
    std::printf("réserver une visite                        %8.3f  %8.3f  %6.3f  %8.3f  %8.3f\n",
                mediane(m[0].cpuReserver), mediane(m[1].cpuReserver),
                mediane(m[0].cpuReserver) - mediane(m[1].cpuReserver), mediane(m[0].murReserver),
                mediane(m[1].murReserver));
    std::printf("supprimer une visite                       %8.3f  %8.3f  %6.3f  %8.3f  %8.3f\n",
                mediane(m[0].cpuSupprimer), mediane(m[1].cpuSupprimer),
                mediane(m[0].cpuSupprimer) - mediane(m[1].cpuSupprimer), mediane(m[0].murSupprimer),
                mediane(m[1].murSupprimer));
    sa.reset();
    ss.reset();

    // The journal's room after many changes, on a store of its own.
    const QString petite = d.filePath(QStringLiteral("journal.mdb"));
    Store::creer(petite);
    {
        auto p = Store::ouvrir(petite);
        p->ajouterLabo(QStringLiteral("BIOGÉNIE"));
        p->ajouterPassages({{QStringLiteral("BIOGÉNIE"), QStringLiteral("DUPONT")}});
        std::vector<qint64> nums;
        for (int i = 0; i < changements; ++i) {
            const int genre = i % 3;
            const QString jour = QStringLiteral("%1").arg(1 + (i / 3) % 28, 2, 10, QLatin1Char('0'));
            const QString an = QString::number(2000 + (i / 3) / 28 % 30);
            if (genre == 0) {
                const LigneVisite v{0, "DUPONT", "BIOGÉNIE", jour, "03", an, "10H00"};
                nums.push_back(p->ajouterVisite(v));
            } else if (genre == 1 && !nums.empty()) {
                p->deplacerVisite(nums.back(), {0, "DUPONT", "BIOGÉNIE", jour, "03", an, "10H00"},
                                  {0, "DUPONT", "BIOGÉNIE", jour, "04", an, "11H00"}, toujours);
            } else if (!nums.empty()) {
                p->supprimerVisiteNum(nums.back(), "BIOGÉNIE", "DUPONT");
                nums.pop_back();
            }
        }
        std::printf("\n%d modifications : %lld entrées, %lld lignes du journal\n", changements,
                    static_cast<long long>(*p->compter(QStringLiteral("Modification"))),
                    static_cast<long long>(*p->compter(QStringLiteral("Journal"))));
    }
    executer(petite, "VACUUM");
    const qint64 plein = QFileInfo(petite).size();
    executer(petite, "DELETE FROM Journal; DELETE FROM Modification; VACUUM");
    const qint64 vide = QFileInfo(petite).size();
    std::printf("place du journal dans le fichier : %.1f Mo (%lld octets par modification)\n",
                double(plein - vide) / 1e6, static_cast<long long>((plein - vide) / std::max(changements, 1)));
    return 0;
}
