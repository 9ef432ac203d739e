// Mirade: brings a legacy store into the current store layout of Calvora; from the
// command line, moves a practice's store to a PostgreSQL server database and back:
//
//   Mirade --vers-serveur <base.mdb> "host=… dbname=… user=…"
//   Mirade --depuis-serveur "host=… dbname=… user=…" <nouvelle-base.mdb>
#include "Form1.h"
#include "common/Application.h"
#include "store/ServeurPg.h"

#include <QApplication>
#include <cstdio>

namespace {

int enLigneDeCommande(const QStringList& args)
{
    QString rapport, erreur;
    bool ok;
    if (args.size() == 3 && args[0] == QLatin1String("--vers-serveur")) {
        ok = calvora::copierVersServeur(args[1], args[2], &rapport, &erreur);
    } else if (args.size() == 3 && args[0] == QLatin1String("--depuis-serveur")) {
        ok = calvora::copierDepuisServeur(args[1], args[2], &rapport, &erreur);
    } else {
        std::fprintf(stderr, "Utilisation :\n  Mirade --vers-serveur <base.mdb> \"host=… dbname=… user=…\"\n"
                             "  Mirade --depuis-serveur \"host=… dbname=… user=…\" <nouvelle-base.mdb>\n");
        return 2;
    }
    std::fprintf(ok ? stdout : stderr, "%s\n", (ok ? rapport : erreur).toUtf8().constData());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--")) {
            QCoreApplication app(argc, argv);
            return enLigneDeCommande(app.arguments().mid(1));
        }
    QApplication app(argc, argv);
    calvora::preparerApplication(calvora::kTitreMirade);
    calvora::Form1 fenetre(QCoreApplication::applicationDirPath());
    fenetre.show();
    return app.exec();
}
