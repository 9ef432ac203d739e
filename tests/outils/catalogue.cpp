// A workstation that adds medications to the catalogue, for the tests that change it
// from two processes at once:
//   calvora_catalogue DATA_DIRECTORY COUNT
// It adds "AUTRE POSTE 01" to "AUTRE POSTE <COUNT>" one after the other, the way the
// main program adds one, and prints how many it could not add (one already in the
// catalogue, another workstation's, is not added: "déjà" then goes to the error output).
#include "products/Produits.h"
#include "store/RepertoireDonnees.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <cstdio>

using namespace calvora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString dossier = QString::fromLocal8Bit(argv[1]);
    QString erreur;
    auto s = Store::ouvrir(cheminDans(dossier, kBase), &erreur);
    if (!s) {
        std::fprintf(stderr, "%s\n", qPrintable(erreur));
        return 2;
    }
    int echecs = 0;
    for (int i = 1; i <= std::atoi(argv[2]); ++i) {
        const QString nom = QStringLiteral("AUTRE POSTE %1").arg(i, 2, 10, QLatin1Char('0'));
        bool deja = false;
        if (!ajouterAuCatalogue(s.get(), cheminDans(dossier, kFichierMedicaments), nom, &erreur, nullptr, nullptr,
                                &deja)) {
            std::fprintf(stderr, "%s\n", deja ? qPrintable(QStringLiteral("déjà : ") + nom) : qPrintable(erreur));
            ++echecs;
        }
    }
    std::printf("%d\n", echecs);
    return 0;
}
