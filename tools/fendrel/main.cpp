// Fendrel: repair and compact the store of Calvora.
#include "FrmFendrel.h"
#include "pages/Programme.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    calvora::preparerApplication(calvora::kTitreFendrel);
    calvora::FrmFendrel fenetre(QCoreApplication::applicationDirPath());
    if (!fenetre.charger())
        return 1;
    fenetre.show();
    return app.exec();
}
