// Quarvel: the main program of Calvora.
//   Quarvel              the program
//   Quarvel --donnees DOSSIER
//                        works on the data folder given for this run, not on the one
//                        CheminBase.cfg names (the restart after a restore made in the
//                        folder a data copy moved this workstation to)
//   Quarvel --verifier   checks an installation: runs the start as a user answering every
//                        message with its default button, prints what was shown and
//                        where the data is, then ends (0 when the start succeeded)
#include "pages/Programme.h"
#include "common/Dialogues.h"
#include "mainwindow/FrmLabo.h"

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The user of --verifier: the default answer to every message, no other choice.
class DialoguesVerification : public calvora::Dialogues {
public:
    calvora::Reponse afficher(const calvora::Message& m) override
    {
        std::printf("[%s] %s\n", qPrintable(m.titre), qPrintable(m.texte));
        return m.defaut;
    }
    std::optional<QString> saisir(const calvora::Saisie&) override { return std::nullopt; }
    QString choisirDossier(const QString&, const QString&) override { return {}; }
    QString choisirFichier(const QString&, const QString&, const QString&) override { return {}; }
    bool ouvrirAdresse(const QUrl&) override { return false; }
    bool lancerProgramme(const QString&, const QStringList&) override { return false; }
    void apercuAvantImpression(const QString&, const QString&, const QString&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    // The check of an installation is run over ssh as often as at the desk: with no
    // display to reach (none, or a forwarded one that does not answer), the window
    // system would end the program before it says anything, so it works offscreen (it
    // never shows a window anyway). A platform the user asked for is kept.
    const bool verifier = std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--verifier") == 0; });
    if (verifier && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    calvora::preparerApplication(QStringLiteral("Calvora"));
    DialoguesVerification verification;
    if (verifier)
        calvora::installerDialogues(&verification);
    calvora::FrmLabo fenetre(QCoreApplication::applicationDirPath());
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--donnees")); i > 0 && i + 1 < args.size())
        fenetre.imposerDossierDonnees(args[i + 1]);
    if (!fenetre.demarrer())
        return 1;
    if (verifier) {
        std::printf("Calvora a démarré ; données dans %s\n", qPrintable(QDir::toNativeSeparators(fenetre.repertoireDonnees())));
        return 0;
    }
    fenetre.show();
    return app.exec();
}
