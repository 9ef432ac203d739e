// Another workstation that adds or removes laboratories, for the tests of a window that
// follows it:
//   calvora_labos STORE ajouter|supprimer NAME...
// STORE is a store file or a server database's connection string. Prints how many
// changes failed.
#include "AutrePoste.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

using namespace calvora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const auto s = ouvrirPoste(argv[1]);
    if (!s)
        return 2;
    const bool ajouter = !std::strcmp(argv[2], "ajouter");
    int echecs = 0;
    for (int i = 3; i < argc; ++i) {
        const QString nom = QString::fromLocal8Bit(argv[i]);
        if (ajouter ? s->ajouterLabo(nom) < 0 : !s->supprimerLabo(nom))
            ++echecs;
    }
    std::printf("%d\n", echecs);
    return 0;
}
