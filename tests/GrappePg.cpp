/*
 * Starts one throwaway PostgreSQL cluster per test process and hands the tests connection strings
 * to new databases on it. instance() builds the single object on its first call through
 * demarrer(), which runs initdb and then relancer(); every server program goes through piloter()
 * and lancer(), which put runuser in front when the process is root. The scratch folder and a stop
 * callback sit in file-scope globals so that the gtest global environment Arret stops the server
 * and removes the folder after the last test. executer() opens a fresh libpq connection for each
 * statement and flattens its rows to strings.
 */
#include "GrappePg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace essai {

namespace {

// The server's programs: those of the installed server first (Debian keeps them out of
// the PATH), else the PATH's.
QString programmeServeur(const QString& nom)
{
    // Version folders in reversed name order, so the last name is tried first, e.g. "16" before
    // "15".
    for (const QString& d : QDir(QStringLiteral("/usr/lib/postgresql"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        const QString p = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(d, nom);
        if (QFile::exists(p))
            return p;
    }
    // Empty when the program is not on the PATH either; demarrer() takes empty as "no server
    // here".
    return QStandardPaths::findExecutable(nom);
}

// Held at file scope, not by the object, so that Arret can delete the folder once the server is
// stopped.
std::unique_ptr<QTemporaryDir> g_dossier;
// Set only after a successful start, so a failed start leaves nothing to stop.
std::function<void()> g_arreter;

// Stops the cluster once every test of the process has run.
class Arret : public ::testing::Environment {
public:
    void TearDown() override
    {
        // The server is stopped before its data folder, which lives inside g_dossier, is removed.
        if (g_arreter)
            g_arreter();
        g_arreter = nullptr;
        g_dossier.reset();
    }
};
[[maybe_unused]] const auto* g_arret = ::testing::AddGlobalTestEnvironment(new Arret);

// A server program, as the cluster's owner.
bool lancer(const QStringList& avant, const QString& programme, const QStringList& args)
{
    QProcess p;
    // Not root: the program runs directly. Root: "runuser -u nobody -- program args".
    if (avant.isEmpty())
        p.start(programme, args);
    else
        p.start(QStringLiteral("runuser"), avant + QStringList{programme} + args);
    // Two minutes at most; a program still running then is reported through its exit code and
    // status below.
    p.waitForFinished(120000);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

GrappePg* GrappePg::instance()
{
    // Initialised once: a failed start gives null for every later call, with no retry.
    static GrappePg* grappe = [] {
        auto* g = new GrappePg;
        if (!g->demarrer()) {
            delete g;
            return static_cast<GrappePg*>(nullptr);
        }
        return g;
    }();
    return grappe;
}

bool GrappePg::demarrer()
{
    const QString initdb = programmeServeur(QStringLiteral("initdb"));
    if (initdb.isEmpty() || programmeServeur(QStringLiteral("pg_ctl")).isEmpty())
        return false;
    g_dossier = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/calvora-pg-XXXXXX"));
    dossier_ = g_dossier->path();
    // The server refuses to run as root: it then runs as an unprivileged user.
    utilisateur_ = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    if (geteuid() == 0) {
        const passwd* p = getpwnam("nobody");
        if (!p)
            return false;
        utilisateur_ = QStringLiteral("nobody");
        // Only the top folder changes owner; initdb, run as nobody, then creates "grappe" inside
        // it.
        if (chown(dossier_.toLocal8Bit().constData(), p->pw_uid, p->pw_gid) != 0)
            return false;
        avant_ = {QStringLiteral("-u"), utilisateur_, QStringLiteral("--")};
    }
    const QString donnees = QDir(dossier_).filePath(QStringLiteral("grappe"));
    // No fsync: a throwaway cluster need not survive a power cut, and the tests run faster.
    if (!lancer(avant_, initdb,
                {QStringLiteral("-D"), donnees, QStringLiteral("-E"), QStringLiteral("UTF8"),
                 QStringLiteral("--locale=C"), QStringLiteral("-A"), QStringLiteral("trust"),
                 QStringLiteral("--no-sync")}) ||
        !relancer())
        return false;
    g_arreter = [this] { arreter(); };
    return true;
}

bool GrappePg::piloter(const QStringList& arguments) const
{
    return lancer(avant_, programmeServeur(QStringLiteral("pg_ctl")),
                  QStringList{QStringLiteral("-D"), QDir(dossier_).filePath(QStringLiteral("grappe")),
                              QStringLiteral("-w")} +
                      arguments);
}

bool GrappePg::arreter(bool brutal)
{
    // "fast" ends the sessions cleanly; "immediate" aborts without a shutdown checkpoint, so the
    // next start runs crash recovery.
    return piloter({QStringLiteral("-m"), brutal ? QStringLiteral("immediate") : QStringLiteral("fast"), QStringLiteral("stop")});
}

bool GrappePg::relancer()
{
    // The socket goes in dossier_ and TCP listening is off, so clients reach the server only
    // through that folder; the server's log goes to "journal".
    return piloter({QStringLiteral("-l"), QDir(dossier_).filePath("journal"), QStringLiteral("-o"),
                    QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(dossier_),
                    QStringLiteral("start")});
}

bool GrappePg::lancerClient(const QString& programme, const QStringList& arguments, QString* sortie) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), dossier_);
    env.insert(QStringLiteral("PGUSER"), utilisateur_);
    p.setProcessEnvironment(env);
    // Merged so that *sortie also holds the error messages.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Nothing to answer a question with: a program that asks one fails.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programmeServeur(programme), arguments);
    p.waitForFinished(60000);
    *sortie = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString GrappePg::connexion(const QString& base) const
{
    return QStringLiteral("host=%1 dbname=%2 user=%3").arg(dossier_, base, utilisateur_);
}

QString GrappePg::nouvelleBase()
{
    // essai_1, essai_2 and so on: unique within the process, since the cluster is new.
    const QString base = QStringLiteral("essai_%1").arg(++bases_);
    // A failed CREATE fails the test through executer(); the connection string is returned all the
    // same.
    executer(connexion(QStringLiteral("postgres")), QStringLiteral("CREATE DATABASE %1").arg(base));
    return connexion(base);
}

QStringList GrappePg::executer(const QString& conninfo, const QString& sql)
{
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    QStringList lignes;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList champs;
            for (int j = 0; j < PQnfields(r); ++j)
                champs << (PQgetisnull(r, i, j) ? QStringLiteral("\\N") : QString::fromUtf8(PQgetvalue(r, i, j)));
            lignes << champs.join(QLatin1Char('|'));
        }
    else if (PQresultStatus(r) != PGRES_COMMAND_OK)
        ADD_FAILURE() << sql.toStdString() << " : " << PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    return lignes;
}

} // namespace essai
