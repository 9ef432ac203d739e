// Mirade: brings a legacy store into the current store layout of Calvora.
#include "Form1.h"
#include "common/DialoguesQt.h"
#include "common/Traductions.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirade"));
    calvora::installerTraductionsQt();
    calvora::DialoguesQt dialogues;
    calvora::installerDialogues(&dialogues);
    calvora::Form1 fenetre(QCoreApplication::applicationDirPath());
    fenetre.show();
    return app.exec();
}
