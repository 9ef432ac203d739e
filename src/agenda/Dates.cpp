/*
 * Converts between the "dd/mm/yyyy" and "yyyy/mm/dd" date texts and maps French month and weekday
 * names to numbers, lengths and caps. It also computes Easter and builds the year's French
 * public-holiday list from it. The functions are independent and keep no state.
 */
#include "agenda/Dates.h"

#include <QLocale>

namespace calvora {

const std::array<QString, 12> kNomsMois = {
    QStringLiteral("Janvier"), QStringLiteral("Février"), QStringLiteral("Mars"),      QStringLiteral("Avril"),
    QStringLiteral("Mai"),     QStringLiteral("Juin"),    QStringLiteral("Juillet"),   QStringLiteral("Août"),
    QStringLiteral("Septembre"), QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};

const std::array<QString, 7> kJoursSemaine = {QStringLiteral("lundi"),    QStringLiteral("mardi"),
                                              QStringLiteral("mercredi"), QStringLiteral("jeudi"),
                                              QStringLiteral("vendredi"), QStringLiteral("samedi"),
                                              QStringLiteral("dimanche")};

// "25/12/2024" gives "2024/12/25", by fixed character positions.
QString Date_Vers_AMJ(const QString& jma)
{
    return jma.right(4) + QLatin1Char('/') + jma.mid(3, 2) + QLatin1Char('/') + jma.left(2);
}

// "2024/12/25" gives "25/12/2024".
QString Date_Vers_JMA(const QString& amj)
{
    return amj.right(2) + QLatin1Char('/') + amj.mid(5, 2) + QLatin1Char('/') + amj.left(4);
}

QString Numero_Mois(const QString& nomMois)
{
    // The match is exact and case-sensitive: "Mars" gives "03", while "mars" gives an empty text.
    for (int i = 0; i < 12; ++i)
        if (kNomsMois[i] == nomMois)
            return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    return {};
}

int Jours_Du_Mois(const QString& nomMoisMajuscules, const QString& an)
{
    // February's 0 is never returned; it is computed below.
    static const int longueurs[12] = {31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int i = 0; i < 12; ++i) {
        // "FÉVRIER" matches "Février" once the name is put in upper case.
        if (kNomsMois[i].toUpper() != nomMoisMajuscules)
            continue;
        if (i != 1)
            return longueurs[i];
        // Gregorian rule: 1900 and 2100 are not leap years, 2000 is.
        const int annee = an.right(4).toInt();
        // 2024 gives 29, 1900 gives 28 and 2000 gives 29.
        const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
        return bissextile ? 29 : 28;
    }
    return 0;
}

bool Maximum_Atteint(const PlafondsJour& plafonds, const QString& jourSemaine, std::int16_t nombre)
{
    // The weekday name must be lower case, as in kJoursSemaine.
    for (int i = 0; i < 7; ++i)
        if (kJoursSemaine[i] == jourSemaine)
            return nombre >= plafonds[i];
    return false;
}

QDate Date_Paques(std::int16_t an)
{
    // Anonymous Gregorian computus (Meeus/Jones/Butcher).
    const int a = an % 19;
    // For 2024: a=10, h=4, l=5, m=0, n=123, which is 31 March 2024.
    const int b = an / 100;
    const int c = an % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    // n/31 is the month (3 or 4), and the remainder plus one is the day.
    return QDate(an, n / 31, (n % 31) + 1);
}

QString Jours_Feries(const QString& an)
{
    // The leading numeric part of the year text, 0 when there is none.
    int annee = 0;
    // "2024 " gives 2024, and "abc" gives 0.
    for (const QChar c : an.trimmed()) {
        if (!c.isDigit() || annee > 9999)
            break;
        annee = annee * 10 + c.digitValue();
    }
    const QDate paques = Date_Paques(static_cast<std::int16_t>(annee));
    const auto jjmm = [](const QDate& d) { return d.toString(QStringLiteral("ddMM")); };
    // The Ascension falls 39 days after Easter, a Thursday; Pentecost falls 49 days after.
    return QStringLiteral("0101Jour de l'an;0105Fête du travail;0805Victoire 1945;1407Fête nationale;"
                          "1508Assomption;0111Toussaint;1111Armistice 1918;2512Noël;") +
           jjmm(paques) + QStringLiteral("Pâques;") + jjmm(paques.addDays(1)) + QStringLiteral("Lundi de Pâques;") +
           jjmm(paques.addDays(39)) + QStringLiteral("Jeudi de l'Ascencion;") + jjmm(paques.addDays(49)) +
           QStringLiteral("Pentecôte;") + jjmm(paques.addDays(50)) + QStringLiteral("Lundi de Pentecôte");
}

QString texteJour(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

std::array<QString, 4> libelleJour(const QDate& d)
{
    // The locale is built once and serves every call.
    static const QLocale fr(QLocale::French, QLocale::France);
    // A date that does not exist (a year text that is not a year) has no weekday.
    if (!d.isValid())
        return {};
    // dayOfWeek runs from 1 for Monday, so Monday takes index 0. The month is abbreviated the
    // French way.
    return {kJoursSemaine[d.dayOfWeek() - 1], d.toString(QStringLiteral("dd")),
            fr.toString(d, QStringLiteral("MMM")), d.toString(QStringLiteral("yyyy"))};
}

} // namespace calvora
