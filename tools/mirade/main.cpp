// Mirade: brings a legacy store into the current store layout of Calvora; from the
// command line, moves a practice's store to a PostgreSQL server database and back:
//
//   Mirade --vers-serveur <base.mdb> "host=… dbname=… user=…"
//   Mirade --depuis-serveur "host=… dbname=… user=…" <nouvelle-base.mdb>
//   Mirade --dossier      (says which store the window imports into)
#include "Form1.h"
#include "pages/Programme.h"
#include "store/RepertoireDonnees.h"
#include "store/ServeurPg.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

int enLigneDeCommande(const QStringList& args)
{
    QString rapport, erreur;
    bool ok;
    // A password typed on the command line is readable by every account (the process
    // list) and kept in the shell's history: it goes in ~/.pgpass, as for the window.
    if (args.size() == 3 && (args[0] == QLatin1String("--vers-serveur") || args[0] == QLatin1String("--depuis-serveur")) &&
        calvora::contientMotDePasse(args[0] == QLatin1String("--vers-serveur") ? args[2] : args[1])) {
        std::fprintf(stderr, "%s\n", calvora::refusMotDePasse().toUtf8().constData());
        return 1;
    }
    if (args.size() == 3 && args[0] == QLatin1String("--vers-serveur")) {
        ok = calvora::copierVersServeur(args[1], args[2], &rapport, &erreur);
    } else if (args.size() == 3 && args[0] == QLatin1String("--depuis-serveur")) {
        ok = calvora::copierDepuisServeur(args[1], args[2], &rapport, &erreur);
    } else if (args.size() == 1 && args[0] == QLatin1String("--dossier")) {
        // Where the window's import goes, for whoever installs or helps over the phone.
        const QString dossier = calvora::dossierDeMirade(QCoreApplication::applicationDirPath());
        ok = true;
        rapport = QStringLiteral("Mirade importe dans la base %1 ; l'ancienne base %2 y est cherchée, sinon "
                                 "demandée.")
                      .arg(QDir::toNativeSeparators(calvora::cheminDans(dossier, calvora::kBase)),
                           QDir::toNativeSeparators(calvora::cheminDans(dossier, calvora::kBaseAncienne)));
    } else {
        std::fprintf(stderr, "Utilisation :\n  Mirade --vers-serveur <base.mdb> \"host=… dbname=… user=…\"\n"
                             "  Mirade --depuis-serveur \"host=… dbname=… user=…\" <nouvelle-base.mdb>\n"
                             "  Mirade --dossier\n");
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
    calvora::Form1 fenetre(calvora::dossierDeMirade(QCoreApplication::applicationDirPath()));
    fenetre.show();
    return app.exec();
}
