// Build helper: makes the empty store shipped with a release.
#include "store/Store.h"

#include <QFile>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: calvora_mkstore <fichier>\n");
        return 2;
    }
    const QString chemin = QString::fromLocal8Bit(argv[1]);
    QFile::remove(chemin);
    QString erreur;
    if (!calvora::Store::creer(chemin, &erreur)) {
        std::fprintf(stderr, "%s\n", erreur.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
