// The installation check, run as a practice's technician runs it: the program itself,
// in a program folder of its own, from a session that may have no display.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace calvora::test {

// Over ssh there is no display at all: the check still runs the start and says where
// the data is, instead of being ended by the window system.
TEST(Verification, SansEcranDitOuSontLesDonnees)
{
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    QDir r(racine.path());
    ASSERT_TRUE(r.mkpath("programme") && r.mkpath("maison") && r.mkpath("execution"));
    QFile::setPermissions(r.filePath("execution"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString programme = r.filePath("programme");
    const QDir origine = QFileInfo(QStringLiteral(CALVORA_QUARVEL)).dir();
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_QUARVEL), programme + "/Quarvel"));
    ASSERT_TRUE(QFile::copy(origine.filePath("Copie de Quarvel.mdb"), programme + "/Copie de Quarvel.mdb"));

    // The environment of an ssh session: no DISPLAY, no WAYLAND_DISPLAY, no platform named.
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", r.filePath("maison"));
    env.insert("XDG_RUNTIME_DIR", r.filePath("execution"));
    for (const auto& cas : {QString(), QStringLiteral("DISPLAY")}) {
        SCOPED_TRACE(cas.isEmpty() ? "sans DISPLAY" : "DISPLAY vide");
        if (!cas.isEmpty())
            env.insert(cas, QString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(programme);
        p.start(programme + "/Quarvel", {QStringLiteral("--verifier")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString sortie = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << sortie.toStdString();
        EXPECT_TRUE(sortie.contains(QStringLiteral("Calvora a démarré ; données dans ") + QDir::toNativeSeparators(programme)))
            << sortie.toStdString();
        EXPECT_TRUE(QFile::exists(programme + "/Quarvel.mdb"));
    }
}

} // namespace calvora::test
