#include "agenda/ExportCalendrier.h"

#include "agenda/ListesRV.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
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

QString empreinteEvenement(const EvenementVisite& c)
{
    // The layout's version is part of it: an event written differently by a later
    // version is an update that the calendar must take.
    const QString texte = QStringLiteral("2\n%1\n%2\n%3\n%4\n%5\n%6\n%7")
                              .arg(c.jour.toString(QStringLiteral("yyyyMMdd")), c.heure, c.labo, c.medecin, c.delegue,
                                   c.telDelegue, c.telLabo);
    return QString::fromLatin1(QCryptographicHash::hash(texte.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

std::optional<EvenementVisite> evenementDe(const LigneVisite& v, const LigneLabo* fiche)
{
    const QDate jour(v.an.trimmed().toInt(), v.mois.trimmed().toInt(), v.jour.trimmed().toInt());
    if (!jour.isValid())
        return std::nullopt;
    const auto h = heureDe(v.heure);
    EvenementVisite e{jour, h ? h->toString(QStringLiteral("HHmm")) : QString(), v.medecin.trimmed(), v.labo.trimmed()};
    if (fiche) {
        e.delegue = fiche->nom.trimmed();
        // A card never filled in holds its placeholder name, which names no one.
        if (e.delegue.startsWith(QLatin1String("Nom_Labo_")))
            e.delegue.clear();
        e.telDelegue = fiche->telP.trimmed();
        e.telLabo = fiche->tel.trimmed();
    }
    return e;
}

FichesParLabo fichesParLabo(const std::vector<LigneLabo>& labos)
{
    FichesParLabo r;
    for (const LigneLabo& l : labos)
        r.emplace(plier(l.labo.trimmed()), l);
    return r;
}

namespace {

void ecrireEnTete(QByteArray& s, bool methode)
{
    for (const char* l : {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Calvora//Visite medicale//FR",
                          "CALSCALE:GREGORIAN"})
        ligne(s, QString::fromLatin1(l));
    // A file to import says what to do with it; a calendar server's resource must not.
    if (methode)
        ligne(s, QStringLiteral("METHOD:PUBLISH"));
    // Europe/Paris: CET in winter, CEST from the last Sunday of March to the last Sunday
    // of October.
    for (const char* l : {"BEGIN:VTIMEZONE", "TZID:Europe/Paris", "BEGIN:DAYLIGHT", "TZOFFSETFROM:+0100",
                          "TZOFFSETTO:+0200", "TZNAME:CEST", "DTSTART:19700329T020000",
                          "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "END:DAYLIGHT", "BEGIN:STANDARD",
                          "TZOFFSETFROM:+0200", "TZOFFSETTO:+0100", "TZNAME:CET", "DTSTART:19701025T030000",
                          "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "END:STANDARD", "END:VTIMEZONE"})
        ligne(s, QString::fromLatin1(l));
}

void ecrireEvenement(QByteArray& s, const QString& uid, const QString& tampon, int sequence, bool annule,
                     const EvenementVisite& c, bool titreAvecMedecin)
{
    ligne(s, QStringLiteral("BEGIN:VEVENT"));
    ligne(s, QStringLiteral("UID:") + uid);
    ligne(s, QStringLiteral("DTSTAMP:") + tampon);
    ligne(s, QStringLiteral("SEQUENCE:%1").arg(sequence));
    ligne(s, annule ? QStringLiteral("STATUS:CANCELLED") : QStringLiteral("STATUS:CONFIRMED"));
    const QTime h = QTime::fromString(c.heure, QStringLiteral("HHmm"));
    if (h.isValid()) {
        ligne(s, QStringLiteral("DTSTART;TZID=Europe/Paris:") +
                     QDateTime(c.jour, h).toString(QStringLiteral("yyyyMMdd'T'HHmmss")));
        ligne(s, QStringLiteral("DURATION:PT30M"));
    } else {
        ligne(s, QStringLiteral("DTSTART;VALUE=DATE:") + c.jour.toString(QStringLiteral("yyyyMMdd")));
        ligne(s, QStringLiteral("DTEND;VALUE=DATE:") + c.jour.addDays(1).toString(QStringLiteral("yyyyMMdd")));
    }
    QString titre = QStringLiteral("Visite médicale : ") + c.labo;
    if (titreAvecMedecin)
        titre += QStringLiteral(" (%1)").arg(c.medecin);
    ligne(s, QStringLiteral("SUMMARY:") + echapper(titre));
    QString description = QStringLiteral("Laboratoire %1, reçu par %2").arg(c.labo, c.medecin);
    if (!c.delegue.isEmpty() || !c.telDelegue.isEmpty())
        description += QStringLiteral("\nDélégué : ") +
                       QStringList{c.delegue, c.telDelegue}.filter(QRegularExpression(QStringLiteral("\\S")))
                           .join(QStringLiteral(", tél. "));
    if (!c.telLabo.isEmpty())
        description += QStringLiteral("\nLaboratoire : tél. ") + c.telLabo;
    ligne(s, QStringLiteral("DESCRIPTION:") + echapper(description));
    // A visit without a time marks the day, it does not fill it: the doctor's free
    // time stays free for other invitations.
    ligne(s, h.isValid() ? QStringLiteral("TRANSP:OPAQUE") : QStringLiteral("TRANSP:TRANSPARENT"));
    ligne(s, QStringLiteral("END:VEVENT"));
}

// A name as the record's line holds it: its fields are separated by tabs.
QString champ(const QString& t)
{
    QString r = t.trimmed();
    r.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

} // namespace

RegistreExport lireRegistreExport(const QStringList& lignes)
{
    RegistreExport r;
    static const QRegularExpression cabinet(QStringLiteral("^[0-9a-f]{16}$"));
    for (const QString& l : lignes) {
        const QStringList c = l.split(QLatin1Char('\t'));
        if (c.size() == 2 && c[0] == QLatin1String("Cabinet") && cabinet.match(c[1]).hasMatch()) {
            r.cabinet = c[1];
            continue;
        }
        if (c.size() != 8)
            continue;
        bool numLu = false, sequenceLue = false;
        const qint64 num = c[0].toLongLong(&numLu);
        EvenementExporte e;
        e.sequence = c[1].toInt(&sequenceLue);
        e.empreinte = c[2];
        e.annule = c[3] == QLatin1String("X");
        e.date = c[4];
        e.heure = c[5];
        e.medecin = c[6];
        e.labo = c[7];
        if (numLu && sequenceLue && e.sequence >= 0 && (e.annule || c[3] == QLatin1String("A")) &&
            QDate::fromString(e.date, QStringLiteral("yyyyMMdd")).isValid())
            r.evenements[num] = e;
    }
    if (r.cabinet.isEmpty())
        r.cabinet = QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return r;
}

QStringList lignesRegistreExport(const RegistreExport& r)
{
    QStringList l{QStringLiteral("Cabinet\t") + r.cabinet};
    for (const auto& [num, e] : r.evenements)
        l << QStringList{QString::number(num),
                         QString::number(e.sequence),
                         e.empreinte,
                         e.annule ? QStringLiteral("X") : QStringLiteral("A"),
                         e.date,
                         e.heure,
                         champ(e.medecin),
                         champ(e.labo)}
                 .join(QLatin1Char('\t'));
    return l;
}

QString uidVisite(const RegistreExport& r, qint64 num)
{
    return QStringLiteral("visite-%1@%2.calvora").arg(num).arg(r.cabinet);
}

bool oublierAnneeExportee(RegistreExport& r, const QString& an)
{
    const QString annee = an.trimmed();
    const auto avant = r.evenements.size();
    std::erase_if(r.evenements, [&](const auto& e) { return e.second.date.left(4) == annee; });
    return r.evenements.size() != avant;
}

ExportICalendrier exporterICalendrier(const std::vector<LigneVisite>& visites, const RegistreExport& avant,
                                      const QString& medecinSeul, const QDateTime& maintenant,
                                      const FichesParLabo& fiches)
{
    ExportICalendrier x;
    x.registre = avant;
    QByteArray& s = x.contenu;
    ecrireEnTete(s, true);
    const QString tampon = maintenant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const bool tous = medecinSeul.trimmed().isEmpty();
    QSet<qint64> presentes;
    for (const LigneVisite& v : visites) {
        presentes.insert(v.num);
        const auto fiche = fiches.find(plier(v.labo.trimmed()));
        const auto lu = evenementDe(v, fiche == fiches.end() ? nullptr : &fiche->second);
        if (!lu) {
            // Said to the user; whatever an earlier export wrote of it stays as it was.
            x.datesImpossibles.push_back(v);
            continue;
        }
        const EvenementVisite& c = *lu;
        const QString empreinte = empreinteEvenement(c);
        EvenementExporte e{0, empreinte, false, c.jour.toString(QStringLiteral("yyyyMMdd")), c.heure, c.medecin,
                           c.labo};
        // A visit the calendar already has keeps its number while it says the same; it is
        // an update (one more) once it changed or came back after its cancellation.
        if (const auto a = avant.evenements.find(v.num); a != avant.evenements.end())
            e.sequence = a->second.sequence + (a->second.annule || a->second.empreinte != empreinte ? 1 : 0);
        x.registre.evenements[v.num] = e;
        ecrireEvenement(s, uidVisite(avant, v.num), tampon, e.sequence, false, c, tous);
        ++x.ecrits;
    }
    // The visits exported before and gone since, of this file's doctor or of any when it
    // holds every doctor: cancelled, once more in every later export so that a calendar
    // that missed one export still learns it.
    for (auto& [num, e] : x.registre.evenements) {
        if (presentes.contains(num) || (!tous && plier(e.medecin.trimmed()) != plier(medecinSeul.trimmed())))
            continue;
        if (!e.annule) {
            e.annule = true;
            ++e.sequence;
        }
        ecrireEvenement(s, uidVisite(avant, num), tampon, e.sequence, true,
                        {QDate::fromString(e.date, QStringLiteral("yyyyMMdd")), e.heure, e.medecin, e.labo}, tous);
        ++x.annules;
    }
    ligne(s, QStringLiteral("END:VCALENDAR"));
    return x;
}

QByteArray calendrierDUneVisite(const QString& uid, const QDateTime& maintenant, int sequence,
                                const EvenementVisite& c, bool titreAvecMedecin)
{
    QByteArray s;
    ecrireEnTete(s, false);
    ecrireEvenement(s, uid, maintenant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")), sequence, false, c,
                    titreAvecMedecin);
    ligne(s, QStringLiteral("END:VCALENDAR"));
    return s;
}

} // namespace calvora
