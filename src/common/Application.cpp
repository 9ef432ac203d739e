/*
 * Small window helpers: a title's width from the window's font made bold, a text made a file name,
 * and a wait cursor held for as long as an object lives.
 */
#include "common/Application.h"

#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QWidget>

namespace calvora {

int largeurPourTitre(const QWidget& fenetre, const QString& titre)
{
    QFont police = fenetre.font();
    police.setBold(true);
    return QFontMetrics(police).horizontalAdvance(titre.isNull() ? fenetre.windowTitle() : titre) + 160;
}

QString nomDeFichier(const QString& texte)
{
    static const QRegularExpression interdits(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    // Each forbidden character becomes one underscore, so "a/b:c" gives "a_b_c" and the length is
    // kept.
    return QString(texte).replace(interdits, QStringLiteral("_"));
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
