#include "agenda/ExportCalendrier.h"

#include "agenda/ListesRV.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <optional>

#include <libical/ical.h>

namespace calvora {

namespace {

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
    EvenementVisite e;
    e.jour = jour;
    e.heure = h ? h->toString(QStringLiteral("HHmm")) : QString();
    e.medecin = v.medecin.trimmed();
    e.labo = v.labo.trimmed();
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

// Europe/Paris: CET in winter, CEST from the last Sunday of March to the last Sunday of
// October. Read once, copied into each calendar (one per visit sent to a server).
icalcomponent* fuseauParis()
{
    static icalcomponent* const fuseau = icalcomponent_new_from_string(
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Paris\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
        "TZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
        "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n");
    return fuseau;
}

// A calendar being written, freed with its events.
struct Calendrier {
    icalcomponent* c;
    explicit Calendrier(bool methode) : c(icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, nullptr))
    {
        icalcomponent_add_property(c, icalproperty_new_version("2.0"));
        icalcomponent_add_property(c, icalproperty_new_prodid("-//Calvora//Visite medicale//FR"));
        icalcomponent_add_property(c, icalproperty_new_calscale("GREGORIAN"));
        // A file to import says what to do with it; a calendar server's resource must not.
        if (methode)
            icalcomponent_add_property(c, icalproperty_new_method(ICAL_METHOD_PUBLISH));
        icalcomponent_add_component(c, icalcomponent_new_clone(fuseauParis()));
    }
    ~Calendrier() { icalcomponent_free(c); }
    Calendrier(const Calendrier&) = delete;
    Calendrier& operator=(const Calendrier&) = delete;
    // The file: content lines folded at 75 octets and ended by CR LF, as the library
    // writes them.
    QByteArray texte() const
    {
        char* t = icalcomponent_as_ical_string_r(c);
        const QByteArray r(t);
        icalmemory_free_buffer(t);
        return r;
    }
};

icaltimetype temps(const QString& texte)
{
    return icaltime_from_string(texte.toLatin1().constData());
}

void ecrireEvenement(Calendrier& cal, const QString& uid, const QString& tampon, int sequence, bool annule,
                     const EvenementVisite& c, bool titreAvecMedecin)
{
    icalcomponent* e = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(e, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(e, icalproperty_new_dtstamp(temps(tampon)));
    icalcomponent_add_property(e, icalproperty_new_sequence(sequence));
    icalcomponent_add_property(e, icalproperty_new_status(annule ? ICAL_STATUS_CANCELLED : ICAL_STATUS_CONFIRMED));
    const QTime h = QTime::fromString(c.heure, QStringLiteral("HHmm"));
    if (h.isValid()) {
        icalproperty* debut =
            icalproperty_new_dtstart(temps(QDateTime(c.jour, h).toString(QStringLiteral("yyyyMMdd'T'HHmmss"))));
        icalproperty_add_parameter(debut, icalparameter_new_tzid("Europe/Paris"));
        icalcomponent_add_property(e, debut);
        icalcomponent_add_property(e, icalproperty_new_duration(icaldurationtype_from_int(30 * 60)));
    } else {
        icalcomponent_add_property(e, icalproperty_new_dtstart(temps(c.jour.toString(QStringLiteral("yyyyMMdd")))));
        icalcomponent_add_property(
            e, icalproperty_new_dtend(temps(c.jour.addDays(1).toString(QStringLiteral("yyyyMMdd")))));
    }
    QString titre = QStringLiteral("Visite médicale : ") + c.labo;
    if (titreAvecMedecin)
        titre += QStringLiteral(" (%1)").arg(c.medecin);
    icalcomponent_add_property(e, icalproperty_new_summary(titre.toUtf8().constData()));
    QString description = QStringLiteral("Laboratoire %1, reçu par %2").arg(c.labo, c.medecin);
    QStringList delegue;
    if (!c.delegue.isEmpty())
        delegue << c.delegue;
    if (!c.telDelegue.isEmpty())
        delegue << c.telDelegue;
    if (!delegue.isEmpty())
        description += QStringLiteral("\nDélégué : ") + delegue.join(QStringLiteral(", tél. "));
    if (!c.telLabo.isEmpty())
        description += QStringLiteral("\nLaboratoire : tél. ") + c.telLabo;
    icalcomponent_add_property(e, icalproperty_new_description(description.toUtf8().constData()));
    // A visit without a time marks the day, it does not fill it: the doctor's free
    // time stays free for other invitations.
    icalcomponent_add_property(e, icalproperty_new_transp(h.isValid() ? ICAL_TRANSP_OPAQUE : ICAL_TRANSP_TRANSPARENT));
    icalcomponent_add_component(cal.c, e);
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
    Calendrier s(true);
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
        // The cancelled event as the record keeps it: the card's telephones are no use on it.
        EvenementVisite annule;
        annule.jour = QDate::fromString(e.date, QStringLiteral("yyyyMMdd"));
        annule.heure = e.heure;
        annule.medecin = e.medecin;
        annule.labo = e.labo;
        ecrireEvenement(s, uidVisite(avant, num), tampon, e.sequence, true, annule, tous);
        ++x.annules;
    }
    x.contenu = s.texte();
    return x;
}

QByteArray calendrierDUneVisite(const QString& uid, const QDateTime& maintenant, int sequence,
                                const EvenementVisite& c, bool titreAvecMedecin)
{
    Calendrier s(false);
    ecrireEvenement(s, uid, maintenant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")), sequence, false, c,
                    titreAvecMedecin);
    return s.texte();
}

} // namespace calvora
