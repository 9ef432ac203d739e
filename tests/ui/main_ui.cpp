// The window tests run the real windows on Qt's offscreen platform.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "EcranHorsEcran.h"

namespace {
// The offscreen platform says, for each window, what it cannot do (raise, grab...);
// that says nothing about the program.
QtMessageHandler g_defaut = nullptr;

void filtrer(QtMsgType type, const QMessageLogContext& contexte, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_defaut(type, contexte, message);
}
} // namespace

int main(int argc, char** argv)
{
    // CALVORA_ECRAN=1024x768 runs the windows on an offscreen screen of that size.
    calvora::choisirEcranHorsEcran(qgetenv("CALVORA_ECRAN"));
    qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8() + "/calvora-tests");
    QDir().mkpath(QDir::tempPath() + "/calvora-tests");
    QFile::setPermissions(QDir::tempPath() + "/calvora-tests", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    g_defaut = qInstallMessageHandler(filtrer);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
