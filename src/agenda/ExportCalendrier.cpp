#include "agenda/ExportCalendrier.h"

#include "agenda/ListesRV.h"

#include <QRegularExpression>
#include <QTime>
#include <optional>

namespace calvora {

namespace {

// Text values escape backslash, semicolon, comma and line ends.
QString echapper(QString t)
{
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    t.replace(QLatin1Char(','), QStringLiteral("\\,"));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    t.remove(QLatin1Char('\r'));
    return t;
}

// A content line, folded at 75 octets without cutting a UTF-8 character, ended by CR LF.
void ligne(QByteArray& sortie, const QString& texte)
{
    const QByteArray u = texte.toUtf8();
    int debut = 0, limite = 75;
    while (u.size() - debut > limite) {
        int fin = debut + limite;
        while (fin > debut && (static_cast<unsigned char>(u[fin]) & 0xC0) == 0x80)
            --fin;
        sortie += u.mid(debut, fin - debut) + "\r\n ";
        debut = fin;
        limite = 74; // the folding blank counts
    }
    sortie += u.mid(debut) + "\r\n";
}

// The time typed with a visit ("10H30", "9h", "10H"), if it reads as one.
std::optional<QTime> heureDe(const QString& heure)
{
    static const QRegularExpression forme(QStringLiteral("^\\s*(\\d{1,2})\\s*[hH:]\\s*(\\d{0,2})\\s*$"));
    const auto m = forme.match(heure);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).isEmpty() ? 0 : m.captured(2).toInt());
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

} // namespace

QByteArray exporterICalendrier(const std::vector<LigneVisite>& visites, const QDateTime& maintenant)
{
    QByteArray s;
    for (const char* l : {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Calvora//Visite medicale//FR",
                          "CALSCALE:GREGORIAN", "METHOD:PUBLISH",
                          // Europe/Paris: CET in winter, CEST from the last Sunday of March
                          // to the last Sunday of October.
                          "BEGIN:VTIMEZONE", "TZID:Europe/Paris", "BEGIN:DAYLIGHT", "TZOFFSETFROM:+0100",
                          "TZOFFSETTO:+0200", "TZNAME:CEST", "DTSTART:19700329T020000",
                          "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "END:DAYLIGHT", "BEGIN:STANDARD",
                          "TZOFFSETFROM:+0200", "TZOFFSETTO:+0100", "TZNAME:CET", "DTSTART:19701025T030000",
                          "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "END:STANDARD", "END:VTIMEZONE"})
        ligne(s, QString::fromLatin1(l));
    const QString tampon = maintenant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (const LigneVisite& v : visites) {
        const QDate jour(v.an.trimmed().toInt(), v.mois.trimmed().toInt(), v.jour.trimmed().toInt());
        if (!jour.isValid())
            continue;
        ligne(s, QStringLiteral("BEGIN:VEVENT"));
        // The row's number names the visit for as long as it exists.
        ligne(s, QStringLiteral("UID:calvora-visite-%1@calvora").arg(v.num));
        ligne(s, QStringLiteral("DTSTAMP:") + tampon);
        if (const auto h = heureDe(v.heure)) {
            ligne(s, QStringLiteral("DTSTART;TZID=Europe/Paris:") + QDateTime(jour, *h).toString(QStringLiteral("yyyyMMdd'T'HHmmss")));
            ligne(s, QStringLiteral("DURATION:PT30M"));
        } else {
            ligne(s, QStringLiteral("DTSTART;VALUE=DATE:") + jour.toString(QStringLiteral("yyyyMMdd")));
            ligne(s, QStringLiteral("DTEND;VALUE=DATE:") + jour.addDays(1).toString(QStringLiteral("yyyyMMdd")));
        }
        ligne(s, QStringLiteral("SUMMARY:") + echapper(QStringLiteral("Visite médicale : ") + v.labo.trimmed()));
        ligne(s, QStringLiteral("DESCRIPTION:") +
                     echapper(QStringLiteral("Laboratoire %1, reçu par %2").arg(v.labo.trimmed(), v.medecin.trimmed())));
        ligne(s, QStringLiteral("TRANSP:OPAQUE"));
        ligne(s, QStringLiteral("END:VEVENT"));
    }
    ligne(s, QStringLiteral("END:VCALENDAR"));
    return s;
}

} // namespace calvora
