// The installation check, run as a practice's technician runs it: the program itself,
// in a program folder of its own, from a session that may have no display.
#include "common/FichierTexte.h"
#include "store/RepertoireDonnees.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The installed program as the package lays it out: the program and the shipped empty
// store in a folder its user cannot write, run by a user who never ran it (a new home
// folder). The first start copies the shipped store into the user's data folder and
// works on it, names that folder in the user's configuration folder, and leaves the
// program folder as it was; the next start finds it all and tells no first run.
TEST(Verification, PremierDemarrageDuProgrammeInstalle)
{
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    QDir r(racine.path());
    ASSERT_TRUE(r.mkpath("programme") && r.mkpath("maison") && r.mkpath("execution"));
    const QString programme = r.filePath("programme");
    const QDir origine = QFileInfo(QStringLiteral(CALVORA_QUARVEL)).dir();
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_QUARVEL), programme + "/Quarvel"));
    ASSERT_TRUE(QFile::copy(origine.filePath(calvora::kBaseLivree), QDir(programme).filePath(calvora::kBaseLivree)));
    ASSERT_TRUE(QFile::copy(origine.filePath("Mirade"), programme + "/Mirade"));
    const auto encode = [](const QString& chemin) { return QFile::encodeName(chemin); };
    // Root may write in any folder: the program then runs under an account of no rights
    // on it (nobody), whose home the new one is. Any other account is kept from writing
    // in the program folder by its permissions, as the package's is.
    QStringList lanceur;
    uid_t utilisateur = ::geteuid();
    if (utilisateur == 0) {
        utilisateur = 65534;
        ASSERT_EQ(::chmod(encode(racine.path()).constData(), 0755), 0);
        for (const char* d : {"maison", "execution"})
            ASSERT_EQ(::chown(encode(r.filePath(d)).constData(), utilisateur, utilisateur), 0);
        lanceur = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    }
    ASSERT_EQ(::chmod(encode(r.filePath("execution")).constData(), 0700), 0);
    ASSERT_EQ(::chmod(encode(programme).constData(), 0555), 0);
    const auto rendre = qScopeGuard([&] { ::chmod(encode(programme).constData(), 0755); });
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", r.filePath("maison"));
    env.insert("XDG_RUNTIME_DIR", r.filePath("execution"));
    const auto demarrer = [&](const QString& outil = QStringLiteral("Quarvel"),
                              const QString& option = QStringLiteral("--verifier")) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(r.filePath("maison"));
        if (lanceur.isEmpty())
            p.start(programme + "/" + outil, {option});
        else
            p.start(QStringLiteral("setpriv"), lanceur + QStringList{programme + "/" + outil, option});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
        const QString sortie = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << sortie.toStdString() << p.readAllStandardError().toStdString();
        return sortie;
    };
    const QString donnees = r.filePath("maison/.local/share/Calvora");
    const QString base = QDir(donnees).filePath(calvora::kBase);
    const QString cfg = r.filePath("maison/.config/Calvora/") + calvora::kFichierChemin;

    const QString premier = demarrer();
    EXPECT_TRUE(premier.contains(QStringLiteral("Le chemin de la base de données est, par défaut, le dossier %1.")
                                     .arg(QDir::toNativeSeparators(donnees))))
        << premier.toStdString();
    EXPECT_TRUE(premier.contains(QStringLiteral("Calvora a démarré ; données dans ") + QDir::toNativeSeparators(donnees)))
        << premier.toStdString();
    // The shipped store, copied: an empty store of the program, the user's own.
    {
        auto s = calvora::Store::ouvrir(base);
        ASSERT_TRUE(s) << base.toStdString();
        EXPECT_EQ(*s->compter("Labo"), 0);
        EXPECT_EQ(*s->compter("Visite"), 0);
    }
    EXPECT_EQ(QFileInfo(base).ownerId(), utilisateur);
    EXPECT_TRUE(QFileInfo(base).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(*calvora::lireLignes(cfg), QStringList{QDir::toNativeSeparators(donnees)});
    EXPECT_EQ(QDir(programme).entryList(QDir::Files),
              (QStringList{calvora::kBaseLivree, QStringLiteral("Mirade"), QStringLiteral("Quarvel")}));
    // The installed import tool works on that same store, not in its own folder.
    const QString mirade = demarrer(QStringLiteral("Mirade"), QStringLiteral("--dossier"));
    EXPECT_TRUE(mirade.contains(QStringLiteral("Mirade importe dans la base %1 ;").arg(QDir::toNativeSeparators(base))))
        << mirade.toStdString();

    // Over ssh with a display forwarded that cannot be reached: the check still runs.
    env.insert("DISPLAY", ":97");
    const QString second = demarrer();
    EXPECT_FALSE(second.contains(QStringLiteral("par défaut"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Calvora a démarré ; données dans ") + QDir::toNativeSeparators(donnees)))
        << second.toStdString();
    EXPECT_TRUE(QFileInfo(QDir(programme).filePath(calvora::kBaseLivree)).isFile());
}

} // namespace calvora::test
