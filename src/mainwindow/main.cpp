// Quarvel: the main program of Calvora.
#include "common/Application.h"
#include "mainwindow/FrmLabo.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    calvora::preparerApplication(QStringLiteral("Calvora"));
    calvora::FrmLabo fenetre(QCoreApplication::applicationDirPath());
    if (!fenetre.demarrer())
        return 1;
    fenetre.show();
    return app.exec();
}
