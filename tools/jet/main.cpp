// calvora-jet: reads an older program's Access (Jet) file for Calvora, Mirade and
// Fendrel, which start it for each file. libmdb runs here rather than in the programs
// themselves: a damaged file can make it loop while its memory grows, or crash it, and
// those limits stop this process alone.
//   calvora-jet verifier FICHIER.mdb
//   calvora-jet convertir FICHIER.mdb FICHIER.sqlite
// Exit 0 when done; otherwise 1 with a French sentence on the standard output.
#include "store/LecteurJet.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void limiter(int ressource, rlim_t valeur)
{
    rlimit r{};
    if (getrlimit(ressource, &r) != 0)
        return;
    if (r.rlim_max != RLIM_INFINITY && r.rlim_max < valeur)
        valeur = r.rlim_max;
    r.rlim_cur = valeur;
    setrlimit(ressource, &r);
}

bool sousSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (!((mode == QLatin1String("verifier") && argc == 3) || (mode == QLatin1String("convertir") && argc == 4))) {
        std::fputs("usage : calvora-jet verifier FICHIER.mdb | calvora-jet convertir FICHIER.mdb FICHIER.sqlite\n",
                   stderr);
        return 2;
    }
    const QString jet = QFile::decodeName(argv[2]);
    // libmdb's warnings (one per odd value of a damaged file) are of no use to anyone,
    // and writing them must not stand for the work the processor limit measures.
    if (const int nul = open("/dev/null", O_WRONLY); nul >= 0) {
        dup2(nul, STDERR_FILENO);
        close(nul);
    }
    const calvora::jet_ici::Limites limites = calvora::jet_ici::limitesPour(QFileInfo(jet).size());
    limiter(RLIMIT_CPU, rlim_t(limites.secondes));
    // A sanitizer reserves far more address space than the program uses.
    if (!sousSanitizer())
        limiter(RLIMIT_AS, rlim_t(limites.octets));
    limiter(RLIMIT_CORE, 0);

    QString erreur;
    const bool ok = mode == QLatin1String("verifier")
        ? calvora::jet_ici::baseAccessLisible(jet, &erreur)
        : calvora::jet_ici::convertirJetEnSqlite(jet, QFile::decodeName(argv[3]), &erreur);
    if (!ok) {
        std::fputs(erreur.toUtf8().constData(), stdout);
        std::fflush(stdout);
        return 1;
    }
    return 0;
}
