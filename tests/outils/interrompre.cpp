// A process to be killed in the middle of a store replacement, for the tests that
// check what the next start finds:
//   calvora_interrompre maj PROGRAM_DIR DATA_DIR   the startup upgrade
//   calvora_interrompre compacter DATA_DIR         the repair tool's repair and compaction
//   calvora_interrompre copier SOURCE TARGET       the copy of one data file
//   calvora_interrompre restaurer DATA_DIR COPY    a safety copy put back in place of the store
//   calvora_interrompre tenir DATA_DIR             a main program holding the store
//   calvora_interrompre seul DATA_DIR              a repair, restore or data copy holding
//                                                  the store alone, until killed
//   calvora_interrompre verrouiller STORE          a workstation holding the store's write
//                                                  lock, readers shut out, until killed
//   calvora_interrompre verrouiller CONNINFO       on a server: a booking's transaction
//                                                  held open, until killed
//   calvora_interrompre stopper STORE MS           a workstation stopped in the middle of
//                                                  a commit that deletes every visit: part
//                                                  of it already in the store file, the
//                                                  rest of the file in its journal; it
//                                                  holds the store MS ms, then ends there
//   calvora_interrompre ecrire STORE MS            a workstation's commit that holds the
//                                                  write lock MS ms, readers shut out: a
//                                                  laboratory "AUTRE POSTE" added, then
//                                                  committed
// Exit status 0 when the routine succeeded.
#include "maintenance/CopieDonnees.h"
#include "store/MiseAJour.h"
#include "store/Reparation.h"
#include "store/Sauvegardes.h"
#include "store/Store.h"
#include "store/Verrou.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace calvora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    const char* quoi = argv[1];
    QString erreur;
    bool ok = false;
    // The test's random kill lands within the routine itself, not in the start-up.
    std::printf("debut\n");
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    if (!std::strcmp(quoi, "maj") && argc == 4)
        ok = Mettre_A_Jour_Base(arg(2), arg(3), &erreur);
    else if (!std::strcmp(quoi, "compacter"))
        ok = reparerEtCompacterBase(arg(2)).etat == ResultatReparation::Etat::Terminee;
    else if (!std::strcmp(quoi, "copier") && argc == 4)
        ok = copierFichier(arg(2), arg(3), &erreur);
    else if (!std::strcmp(quoi, "restaurer") && argc == 4)
        ok = restaurerSauvegarde(arg(2), arg(3), &erreur);
    else if (!std::strcmp(quoi, "tenir") || !std::strcmp(quoi, "seul")) {
        std::unique_ptr<VerrouBase> v;
        const auto mode = !std::strcmp(quoi, "seul") ? VerrouBase::Mode::Exclusif : VerrouBase::Mode::Partage;
        if (VerrouBase::prendre(arg(2), mode, &v) != VerrouBase::Resultat::Pris)
            return 1;
        std::printf("pret\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    } else if (!std::strcmp(quoi, "verrouiller") && arg(2).contains(QLatin1String("dbname="))) {
        // On a server: a booking's transaction, held open.
        auto s = Store::ouvrirServeur(arg(2), &erreur);
        if (!s)
            return 1;
        s->reserverVisite({0, QStringLiteral("POSTE"), QStringLiteral("POSTE"), QStringLiteral("01"),
                           QStringLiteral("01"), QStringLiteral("2000"), QString()},
                          [](int, const QString&) {
                              std::printf("pret\n");
                              std::fflush(stdout);
                              for (;;)
                                  ::pause();
                              return false;
                          });
    } else if (!std::strcmp(quoi, "stopper") && argc == 4) {
        // A cache of a few pages: the delete spills its changed pages into the file
        // before any commit.
        sqlite3* db = connecter(arg(2), SQLITE_OPEN_READWRITE);
        if (!db || sqlite3_exec(db, "PRAGMA cache_size=10; PRAGMA cache_spill=10; BEGIN; DELETE FROM Visite;", nullptr,
                                nullptr, nullptr) != SQLITE_OK)
            return 1;
        std::printf("pret\n");
        std::fflush(stdout);
        ::usleep(useconds_t(std::atoi(argv[3])) * 1000);
        ::_exit(0);
    } else if (!std::strcmp(quoi, "ecrire") && argc == 4) {
        sqlite3* db = connecter(arg(2), SQLITE_OPEN_READWRITE, &erreur);
        if (!db || sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO Labo (Labo, LaboCle) VALUES ('AUTRE POSTE', "
                                    "fr_cle('AUTRE POSTE'));",
                                nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", db ? sqlite3_errmsg(db) : qPrintable(erreur));
            return 1;
        }
        std::printf("pret\n");
        std::fflush(stdout);
        ::usleep(useconds_t(std::atoi(argv[3])) * 1000);
        ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
    } else if (!std::strcmp(quoi, "verrouiller")) {
        sqlite3* db = connecter(arg(2), SQLITE_OPEN_READWRITE);
        if (!db || sqlite3_exec(db, "BEGIN EXCLUSIVE; DELETE FROM Labo WHERE 0;", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 1;
        std::printf("pret\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    } else
        return 2;
    std::printf("duree %lld\n", static_cast<long long>(t.nsecsElapsed() / 1000));
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(erreur));
    return ok ? 0 : 1;
}
