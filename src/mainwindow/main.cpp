// Quarvel: the main program of Calvora.
#include "common/DialoguesQt.h"
#include "mainwindow/FrmLabo.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvora"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

    // Standard buttons read "Oui", "Non", "Annuler".
    QTranslator traduction;
    if (traduction.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traduction);

    calvora::DialoguesQt dialogues;
    calvora::installerDialogues(&dialogues);

    calvora::FrmLabo fenetre(QCoreApplication::applicationDirPath());
    if (!fenetre.demarrer())
        return 1;
    fenetre.show();
    return app.exec();
}
