// A workstation that books in a loop, for the tests that run two of them on one store:
//   calvora_reserver STORE TAG ROUNDS BARRIER INDEX
// The workstations start each round together: BARRIER is a file of two counters shared
// by the processes (INDEX 0 or 1 says which is ours), so that their checks and writes
// really meet. Round r books laboratory "L<r>" on 01/03/2014 (the same visit for every workstation)
// and laboratory "M<r>" on day TAG (an allowance of one visit decides), then prints how
// many bookings were saved, refused as duplicates, refused by the allowance, failed.
#include "agenda/ListesRV.h"
#include "AutrePoste.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace calvora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 2;
    const int fd = ::open(argv[4], O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::ftruncate(fd, 2 * sizeof(int)) != 0)
        return 2;
    void* zone = ::mmap(nullptr, 2 * sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (zone == MAP_FAILED)
        return 2;
    auto* tours_ = static_cast<std::atomic<int>*>(zone);
    const int moi = std::atoi(argv[5]) ? 1 : 0;
    const auto s = ouvrirPoste(argv[1]);
    if (!s)
        return 2;
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int tours = std::atoi(argv[3]);
    int compte[4] = {0, 0, 0, 0};
    for (int r = 0; r < tours; ++r) {
        tours_[moi].store(r + 1);
        while (tours_[1 - moi].load() < r + 1)
            sched_yield();
        const LigneVisite meme{0, "DUPONT", QStringLiteral("L%1").arg(r), "01", "03", "2014", ""};
        const LigneVisite plafond{0, "DUPONT", QStringLiteral("M%1").arg(r), tag, "03", "2014", ""};
        for (const LigneVisite& v : {meme, plafond}) {
            const auto res = s->reserverVisite(v, [&](int n, const QString& p) {
                return !messagePassages(n, p, v.labo, v.an);
            });
            ++compte[int(res.etat)];
        }
    }
    std::printf("%d %d %d %d\n", compte[0], compte[1], compte[2], compte[3]);
    return 0;
}
