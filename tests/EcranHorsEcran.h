// Runs the windows on Qt's offscreen platform, on a screen of the size given
// ("1280x1024"), so that they take the size and the layout they take on such a screen.
// Without a size, the platform's own screen (800x600).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace calvora {

inline void choisirEcranHorsEcran(const QByteArray& taille)
{
    const qsizetype x = taille.indexOf('x');
    if (x <= 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    const QString config =
        QDir::tempPath() + QStringLiteral("/calvora-ecran-%1.json").arg(QString::fromLatin1(taille));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly))
        f.write("{\"screens\": [{\"name\": \"Ecran\", \"x\": 0, \"y\": 0, \"width\": " + taille.left(x) +
                ", \"height\": " + taille.mid(x + 1) + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

} // namespace calvora
