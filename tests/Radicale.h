#pragma once
// A real CalDAV server for the tests: Debian's radicale on 127.0.0.1, on a free port, its
// calendars in a scratch folder, one account (plain htpasswd), stopped at the end. The
// events are read back from its folder and parsed by a calendar parser the program does
// not use (python3-icalendar).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <csignal>
#include <sys/prctl.h>

namespace essai {

class ServeurRadicale {
public:
    static inline const QString kCompte = QStringLiteral("cabinet");
    static inline const QString kMotDePasse = QStringLiteral("ouvre-toi 1");

    static QString programme() { return QStandardPaths::findExecutable(QStringLiteral("radicale")); }

    ServeurRadicale()
    {
        // A free port: the system's choice for a listener closed at once.
        QTcpServer libre;
        libre.listen(QHostAddress::LocalHost, 0);
        port_ = libre.serverPort();
        libre.close();
        QFile utilisateurs(dossier_.filePath("utilisateurs"));
        EXPECT_TRUE(utilisateurs.open(QIODevice::WriteOnly));
        utilisateurs.write((kCompte + QLatin1Char(':') + kMotDePasse + QLatin1Char('\n')).toUtf8());
        utilisateurs.close();
        QFile config(dossier_.filePath("config"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                    "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\nhtpasswd_encryption = plain\n"
                                    "delay = 0\n"
                                    "[rights]\ntype = owner_only\n"
                                    "[storage]\nfilesystem_folder = %3\n"
                                    "[web]\ntype = none\n"
                                    "[logging]\nlevel = info\n")
                         .arg(port_)
                         .arg(utilisateurs.fileName(), dossier_.filePath("agendas"))
                         .toUtf8());
        config.close();
    }
    ~ServeurRadicale() { arreter(); }

    // Started, and answering; false when it did not come up.
    bool demarrer()
    {
        processus_ = std::make_unique<QProcess>();
        processus_->setProcessChannelMode(QProcess::MergedChannels);
        // A test program killed (a timeout) takes its server with it.
        processus_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        processus_->start(programme(), {"--config", dossier_.filePath("config")});
        if (!processus_->waitForStarted(10000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            if (s.waitForConnected(200))
                return true;
            if (processus_->state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "radicale n'a pas démarré : " << processus_->readAll().toStdString();
        return false;
    }
    void arreter()
    {
        if (!processus_)
            return;
        processus_->terminate();
        if (!processus_->waitForFinished(10000)) {
            processus_->kill();
            processus_->waitForFinished(5000);
        }
        processus_.reset();
    }

    // The requests the server received since the last call, as "VERB path", read from
    // its log; what else it logged is kept for a failure's message.
    QStringList requetes()
    {
        QStringList r;
        if (!processus_)
            return r;
        processus_->waitForReadyRead(200);
        journal_ += QString::fromUtf8(processus_->readAll());
        static const QRegularExpression requete(QStringLiteral("\\b([A-Z]+) request for '([^']*)'"));
        // Whole lines only: the last may still be on its way.
        const qsizetype fin = journal_.lastIndexOf(QLatin1Char('\n')) + 1;
        for (auto m = requete.globalMatch(journal_.left(fin)); m.hasNext();) {
            const auto trouve = m.next();
            r << trouve.captured(1) + QLatin1Char(' ') + trouve.captured(2);
        }
        journal_.remove(0, fin);
        return r;
    }

    // The folder of the account's calendars, as the program is given it.
    QString racine() const { return QStringLiteral("http://127.0.0.1:%1/%2/").arg(port_).arg(kCompte); }
    // A calendar of the account, made in the server's folder.
    void creerAgenda(const QString& nom)
    {
        QDir d(dossierAgenda(nom));
        ASSERT_TRUE(d.mkpath(QStringLiteral(".")));
        QFile props(d.filePath(".Radicale.props"));
        ASSERT_TRUE(props.open(QIODevice::WriteOnly));
        props.write(R"({"tag": "VCALENDAR"})");
    }
    QString dossierAgenda(const QString& nom) const
    {
        return QDir(dossier_.filePath("agendas/collection-root/" + kCompte)).filePath(nom);
    }

    // The events of a calendar as the server keeps them, one line each, sorted:
    // "uid|sequence|start|end or duration|summary|transp".
    QStringList evenements(const QString& agenda) const
    {
        QStringList fichiers;
        for (const QFileInfo& f : QDir(dossierAgenda(agenda)).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            if (!f.fileName().startsWith(QLatin1Char('.')))
                fichiers << f.absoluteFilePath();
        if (fichiers.isEmpty())
            return {};
        QProcess p;
        QStringList arguments{"-c", "import sys, icalendar\n"
                                    "for n in sys.argv[1:]:\n"
                                    "    c = icalendar.Calendar.from_ical(open(n, 'rb').read())\n"
                                    "    for e in c.walk('VEVENT'):\n"
                                    "        fin = e.get('DTEND').dt.isoformat() if e.get('DTEND') else "
                                    "str(e.get('DURATION').dt)\n"
                                    "        d = e.get('DTSTART').dt\n"
                                    "        tz = getattr(d, 'tzinfo', None)\n"
                                    "        print('|'.join([str(e.get('UID')), str(e.decoded('SEQUENCE')),"
                                    " d.isoformat() + (' ' + str(tz) if tz else ''), fin, str(e.get('SUMMARY')),"
                                    " str(e.get('TRANSP'))]))\n"};
        arguments << fichiers;
        p.start(QStringLiteral("/usr/bin/python3"), arguments);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QStringList r = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.sort();
        return r;
    }

private:
    QTemporaryDir dossier_;
    quint16 port_ = 0;
    std::unique_ptr<QProcess> processus_;
    QString journal_;
};

} // namespace essai
