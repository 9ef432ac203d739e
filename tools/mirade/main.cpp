// Mirade: brings a legacy store into the current store layout of Calvora.
#include "Form1.h"
#include "common/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    calvora::preparerApplication(calvora::kTitreMirade);
    calvora::Form1 fenetre(QCoreApplication::applicationDirPath());
    fenetre.show();
    return app.exec();
}
