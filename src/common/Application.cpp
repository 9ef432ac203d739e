#include "common/Application.h"

#include "common/DialoguesQt.h"
#include "common/Traductions.h"
#include "store/Store.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QWidget>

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

int largeurPourTitre(const QWidget& fenetre, const QString& titre)
{
    QFont police = fenetre.font();
    police.setBold(true);
    return QFontMetrics(police).horizontalAdvance(titre.isNull() ? fenetre.windowTitle() : titre) + 160;
}

CurseurAttente::CurseurAttente()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CurseurAttente::~CurseurAttente()
{
    QApplication::restoreOverrideCursor();
}

} // namespace calvora
