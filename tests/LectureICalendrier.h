#pragma once
// An iCalendar file read as the calendars that import it read it: by a parser the
// program does not use (Debian's python3-icalendar), and line by line as the format
// requires of its raw octets.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace calvora::test {

// One line per event, in the file's order:
// "uid|sequence|status|start|end or duration|summary|transp".
inline QStringList relireICalendrier(const QByteArray& ics)
{
    QTemporaryDir d;
    QFile f(d.filePath("rdv.ics"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ics);
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {"-c", "import sys, icalendar\n"
                   "c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                   "for e in c.walk('VEVENT'):\n"
                   "    fin = e.get('DTEND').dt.isoformat() if e.get('DTEND') else str(e.get('DURATION').dt)\n"
                   "    d = e.get('DTSTART').dt\n"
                   "    tz = getattr(d, 'tzinfo', None)\n"
                   "    print('|'.join([str(e.get('UID')), str(e.decoded('SEQUENCE')), str(e.get('STATUS')),"
                   " d.isoformat() + (' ' + str(tz) if tz else ''), fin, str(e.get('SUMMARY')),"
                   " str(e.get('TRANSP'))]))\n",
             f.fileName()});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What is wrong with the file's raw lines: each must end with CR LF, hold valid UTF-8
// on its own (a fold never cuts a character) and be at most 75 octets long. Empty when
// all is well.
inline QStringList fautesDesLignes(const QByteArray& ics)
{
    QStringList fautes;
    QList<QByteArray> lignes = ics.split('\n');
    if (lignes.takeLast().size() != 0)
        fautes << QStringLiteral("le fichier ne finit pas par CR LF");
    for (int i = 0; i < lignes.size(); ++i) {
        QByteArray l = lignes[i];
        if (!l.endsWith('\r'))
            fautes << QStringLiteral("ligne %1 finie par LF seul").arg(i + 1);
        else
            l.chop(1);
        if (l.contains('\r'))
            fautes << QStringLiteral("ligne %1 : CR seul").arg(i + 1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString texte = utf8.decode(l);
        if (utf8.hasError())
            fautes << QStringLiteral("ligne %1 : UTF-8 invalide : %2").arg(i + 1).arg(QString::fromLatin1(l.toHex(' ')));
        if (l.size() > 75)
            fautes << QStringLiteral("ligne %1 : %2 octets : %3").arg(i + 1).arg(l.size()).arg(texte);
    }
    return fautes;
}

// The content lines, folds undone (a line beginning with a blank goes on the one
// before), in octets.
inline QList<QByteArray> lignesDepliees(const QByteArray& ics)
{
    QByteArray a = ics;
    a.replace("\r\n ", "");
    return a.split('\n');
}

} // namespace calvora::test
