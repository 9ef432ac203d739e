// Quarvel: the main program of Calvora.
//   Quarvel              the program
//   Quarvel --verifier   checks an installation: runs the start as a user answering every
//                        message with its default button, prints what was shown and
//                        where the data is, then ends (0 when the start succeeded)
#include "common/Application.h"
#include "common/Dialogues.h"
#include "mainwindow/FrmLabo.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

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
    bool lancerProgramme(const QString&) override { return false; }
    void apercuAvantImpression(const QString&, const QString&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    calvora::preparerApplication(QStringLiteral("Calvora"));
    const bool verifier = app.arguments().contains(QStringLiteral("--verifier"));
    DialoguesVerification verification;
    if (verifier)
        calvora::installerDialogues(&verification);
    calvora::FrmLabo fenetre(QCoreApplication::applicationDirPath());
    if (!fenetre.demarrer())
        return 1;
    if (verifier) {
        std::printf("Calvora a démarré ; données dans %s\n", qPrintable(QDir::toNativeSeparators(fenetre.repertoireDonnees())));
        return 0;
    }
    fenetre.show();
    return app.exec();
}
