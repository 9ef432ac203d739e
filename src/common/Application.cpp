#include "common/Application.h"

#include "common/DialoguesQt.h"
#include "common/Traductions.h"

#include <QApplication>
#include <QLocale>

namespace calvora {

void preparerApplication(const QString& nom)
{
    QApplication::setApplicationName(nom);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    installerTraductionsQt();
    static DialoguesQt dialogues;
    installerDialogues(&dialogues);
}

} // namespace calvora
