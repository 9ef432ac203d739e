// Quarvel: the main program of Calvora.
#include "common/DialoguesQt.h"
#include "common/Traductions.h"
#include "mainwindow/FrmLabo.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvora"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

    calvora::installerTraductionsQt();

    calvora::DialoguesQt dialogues;
    calvora::installerDialogues(&dialogues);

    calvora::FrmLabo fenetre(QCoreApplication::applicationDirPath());
    if (!fenetre.demarrer())
        return 1;
    fenetre.show();
    return app.exec();
}
