// Fendrel: repair and compact the store of Calvora.
#include "FrmFendrel.h"
#include "common/DialoguesQt.h"
#include "common/Traductions.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fendrel"));
    calvora::installerTraductionsQt();
    calvora::DialoguesQt dialogues;
    calvora::installerDialogues(&dialogues);
    calvora::FrmFendrel fenetre(QCoreApplication::applicationDirPath());
    if (!fenetre.charger())
        return 1;
    fenetre.show();
    return app.exec();
}
