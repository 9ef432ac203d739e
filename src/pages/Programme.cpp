#include "pages/Programme.h"

#include "common/DialoguesQt.h"
#include "common/Traductions.h"
#include "store/Store.h"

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
    // A wait for another workstation's lock that lasts is shown, not a frozen window.
    Store::surAttenteLongue([](bool attend) {
        if (attend)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

} // namespace calvora
