#include "agenda/ListesRV.h"

#include "common/ParJours.h"

#include "agenda/Dates.h"
#include "common/Tri.h"
#include "regles/Passages.h"

#include <QRegularExpression>
#include <algorithm>
#include <tuple>

namespace calvora {

QString dateVisite(const LigneVisite& v)
{
    return v.jour + QLatin1Char('/') + v.mois + QLatin1Char('/') + v.an;
}

namespace {
QDate dateDe(const LigneVisite& v)
{
    return QDate(v.an.toInt(), v.mois.toInt(), v.jour.toInt());
}

int nombreOuZero(const QString& t)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The numbers a stored date holds, for ordering: year, month, day (0 for what is not
// a number), computed once per row.
std::tuple<int, int, int> cleDate(const LigneVisite& v)
{
    return {nombreOuZero(v.an), nombreOuZero(v.mois), nombreOuZero(v.jour)};
}

// Rows newest first; rows of one day by their text, last first, as a list sorted on
// "date + text" and read from its end shows them. The date keys are made once, and the
// text compared only between rows of the same day.
template <typename Texte>
std::vector<std::size_t> ordreRecentDAbord(const std::vector<LigneVisite>& v, Texte texte)
{
    std::vector<std::tuple<int, int, int>> cles;
    cles.reserve(v.size());
    for (const auto& x : v)
        cles.push_back(cleDate(x));
    std::vector<std::size_t> ordre(v.size());
    for (std::size_t i = 0; i < ordre.size(); ++i)
        ordre[i] = i;
    std::sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
        if (cles[a] != cles[b])
            return cles[a] > cles[b];
        const int c = comparerTexte(texte(v[a]), texte(v[b]));
        return c != 0 ? c > 0 : a > b;
    });
    return ordre;
}
} // namespace

QString texteDateVisite(const LigneVisite& v)
{
    const auto deuxChiffres = [](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        return ok && n >= 0 && n < 100 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : t.trimmed();
    };
    return deuxChiffres(v.jour) + QLatin1Char('/') + deuxChiffres(v.mois) + QLatin1Char('/') + v.an.trimmed();
}

QString entreeJourRV(const LigneVisite& v)
{
    QString e = QStringLiteral(" ") + v.labo;
    if (!v.heure.isEmpty())
        e += QStringLiteral("  [_ ") + v.heure + QStringLiteral(" _]");
    return e;
}

QString laboDeEntreeJour(const QString& entree)
{
    return entree.section(QStringLiteral("[_"), 0, 0).trimmed();
}

QString infobulleEntreeJour(const QString& entree)
{
    return QString(entree).remove(QLatin1Char('_')) + QStringLiteral("  ");
}

ListesMedecin construireListesMedecin(const std::vector<LigneVisite>& visites, const QDate& aujourdhui)
{
    ListesMedecin r;
    QStringList jour;
    std::vector<LigneVisite> passees;
    for (const auto& v : visites) {
        const QDate d = dateDe(v);
        if (d == aujourdhui)
            jour << entreeJourRV(v);
        else if (d.isValid() && d < aujourdhui)
            passees.push_back(v);
    }
    r.jour = trier(jour);
    r.historique.reserve(qsizetype(passees.size()));
    for (std::size_t i : ordreRecentDAbord(passees, [](const LigneVisite& v) { return v.labo; }))
        r.historique << QStringLiteral("  ") + texteDateVisite(passees[i]) + QStringLiteral("      ") + passees[i].labo;
    return r;
}

LecteurHistorique::LecteurHistorique(QString medecin, const QDate& aujourdhui)
    : medecin_(std::move(medecin)), aujourdhui_(aujourdhui),
      curseur_{aujourdhui.year(), aujourdhui.month(), aujourdhui.day()}
{
}

QStringList LecteurHistorique::suivantes(Store& s, int nombre)
{
    QStringList r;
    std::vector<Store::CleDate> cles;
    while (!fini_ && r.size() < nombre) {
        const auto lu = s.visitesMedecinAvant(medecin_, curseur_, nombre, &cles);
        // The history is not over: the lines read so far are given, and the caller's
        // Lectures says the failure.
        if (!lu.ok())
            break;
        const auto& lot = *lu;
        fini_ = int(lot.size()) < nombre;
        // Day by day, each in the order the whole list gives it: its rows in stored
        // order, as a read of the whole history has them.
        // The days read from the end are reached: the history is read whole.
        const auto lue = [&](const Store::CleDate& c) { return bas_ && c <= *bas_; };
        if (!parJours(lot.size(), cles, lue, [&](std::size_t i, std::size_t j) {
                const std::vector<LigneVisite> jour(std::make_reverse_iterator(lot.begin() + std::ptrdiff_t(j)),
                                                    std::make_reverse_iterator(lot.begin() + std::ptrdiff_t(i)));
                r << construireListesMedecin(jour, aujourdhui_).historique;
                lues_ += int(j - i);
                curseur_ = cles[i];
            }))
            fini_ = true;
    }
    return r;
}

QStringList LecteurHistorique::precedentes(Store& s, int nombre)
{
    // Oldest day first: each day's lines go above those of the days before it.
    std::vector<QStringList> jours;
    qsizetype n = 0;
    std::vector<Store::CleDate> cles;
    while (!fini_ && n < nombre) {
        const auto lu = s.visitesMedecinApres(medecin_, bas_, nombre, &cles);
        if (!lu.ok())
            break;
        const auto& lot = *lu;
        fini_ = int(lot.size()) < nombre;
        // The days read from the top (or today's and after) are reached.
        const auto lue = [&](const Store::CleDate& c) { return c >= curseur_; };
        if (!parJours(lot.size(), cles, lue, [&](std::size_t i, std::size_t j) {
                const std::vector<LigneVisite> jour(lot.begin() + std::ptrdiff_t(i), lot.begin() + std::ptrdiff_t(j));
                jours.push_back(construireListesMedecin(jour, aujourdhui_).historique);
                n += jours.back().size();
                lues_ += int(j - i);
                bas_ = cles[i];
            }))
            fini_ = true;
    }
    return duDernierAuPremier(jours);
}

Lu<int> LecteurHistorique::compter(Store& s) const
{
    return s.compterVisitesMedecinAvant(medecin_, {aujourdhui_.year(), aujourdhui_.month(), aujourdhui_.day()});
}

std::vector<EntreeVisite> entreesListeLabo(const std::vector<LigneVisite>& visites)
{
    const auto texte = [](const LigneVisite& v) {
        return texteDateVisite(v) +
               (v.heure.isEmpty() ? QStringLiteral("  (libre)") : QStringLiteral("  (") + v.heure + ")");
    };
    std::vector<EntreeVisite> r;
    r.reserve(visites.size());
    for (std::size_t i : ordreRecentDAbord(visites, texte))
        r.push_back({texte(visites[i]), visites[i].num});
    return r;
}

QStringList construireListeLabo(const std::vector<LigneVisite>& visites)
{
    QStringList r;
    for (const auto& e : entreesListeLabo(visites))
        r << e.texte;
    return r;
}

namespace {
QString enteteJour(const QString& jour, const QString& mois, const QString& an, std::size_t n, const QString& apres)
{
    return jour + QLatin1Char('/') + mois + QLatin1Char('/') + an + apres + QLatin1Char('\n') + QString::number(n) +
           QStringLiteral(" laboratoire(s)\n\n");
}
} // namespace

QString texteVisiteursDuJour(const QString& jour, const QString& mois, const QString& an,
                             const std::vector<LigneVisite>& visites)
{
    if (visites.empty())
        return {};
    QString t = enteteJour(jour, mois, an, visites.size(), QString(22, QLatin1Char(' ')));
    for (const auto& v : visites) {
        t += v.labo;
        if (!v.heure.isEmpty())
            t += QStringLiteral("  (") + v.heure + QLatin1Char(')');
        t += QLatin1Char('\n');
    }
    return t;
}

QString texteReservationsDuJour(const QString& jour, const QString& mois, const QString& an,
                                const std::vector<LigneVisite>& visites)
{
    if (visites.empty())
        return QStringLiteral("Aucun rendez-vous n'est pris pour cette journée.");
    QString t = enteteJour(jour, mois, an, visites.size(), QString());
    for (const auto& v : visites)
        t += v.labo + (v.heure.isEmpty() ? QStringLiteral("  (libre)") : QStringLiteral("  (") + v.heure + ")") +
             QLatin1Char('\n');
    return t;
}

QString messageLaboRefuse(const QString& labo, const QString& medecin)
{
    return labo + QStringLiteral(" est interdit de passage avec  ") + medecin + QStringLiteral(",\n") +
           QStringLiteral("le nombre de passage annuel étant fixé à 0.");
}

QString messageJourFerie(const QString& date, const QString& fete)
{
    return QStringLiteral("Le ") + date + QStringLiteral(" est un jour férié !\n") + fete;
}

QString messageDoublon(const QString& labo, const QString& medecin, const QString& date)
{
    return labo + QStringLiteral(" a déjà un RV avec ") + medecin + QStringLiteral(" le  ") + date;
}

std::optional<QString> messagePassages(int nombre, const QString& passage, const QString& labo, const QString& an)
{
    if (passage.isEmpty())
        return std::nullopt;
    // Text that is not a whole number counts as 0, so such a laboratory is treated as
    // refused rather than unlimited, as the day rule does.
    const int p = nombrePassages(passage);
    const QString debut = QStringLiteral("Les ") + QString::number(p) + QStringLiteral(" visites accordées à ") + labo +
                          QStringLiteral(" pour l'année ") + an;
    if (nombre == p)
        return debut + QStringLiteral(" ont été atteintes.");
    if (nombre > p)
        return debut + QStringLiteral(" sont déjà dépassées (déjà ") + QString::number(nombre) + QStringLiteral(" ).");
    return std::nullopt;
}

namespace {
bool chiffre(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool separateurHeure(QChar c)
{
    return c == QLatin1Char('H') || c == QLatin1Char('h') || c == QLatin1Char(':');
}

// Digits one after the other, as typed: the hours end after two digits, or after one
// that no second digit could follow into an hour; then the minutes. Digits that make
// no time ("25", "60") are kept as typed: read as another time, they would book a
// visit at an hour nobody typed.
QString lireChiffres(const QString& chiffres, bool heureFinie = false, QString heure = {})
{
    QString minutes;
    for (const QChar c : chiffres) {
        if (!heureFinie) {
            if (heure.isEmpty()) {
                heure = c;
                heureFinie = c > QLatin1Char('2');
                continue;
            }
            heureFinie = true;
            heure += c;
            continue;
        }
        if (minutes.size() < 2)
            minutes += c;
    }
    if (!heureFinie)
        return heure;
    return heure.rightJustified(2, QLatin1Char('0')) + QLatin1Char('H') + minutes;
}
} // namespace

QString lireHeure(const QString& texte)
{
    QString avant;
    QString apres;
    bool separe = false;
    for (const QChar c : texte) {
        if (chiffre(c))
            (separe ? apres : avant) += c;
        else if (separateurHeure(c))
            separe = true;
    }
    if (!separe || (avant.isEmpty() && apres.isEmpty()))
        return lireChiffres(avant + apres);
    // "H" after the hours: the digits before it are the hour.
    return lireChiffres(apres, true, avant.left(2));
}

std::optional<QString> heureSaisie(const QString& texte)
{
    switch (texte.size()) {
    case 0: return QString();
    case 1: return std::nullopt;
    case 3: return texte + QStringLiteral("00");
    case 4: return texte + QStringLiteral("0");
    default: return texte;
    }
}

bool heureExiste(const QString& heure)
{
    static const QRegularExpression forme(QStringLiteral("^([0-9]{2})H([0-9]{2})$"));
    const auto m = forme.match(heure);
    return m.hasMatch() && m.captured(1).toInt() <= 23 && m.captured(2).toInt() <= 59;
}

ApercuMois construireApercuMois(const std::vector<LigneVisite>& visites, const QString& nomMois, const QString& an)
{
    ApercuMois r;
    if (visites.empty()) {
        r.libelle = nomMois + QLatin1Char(' ') + an + QStringLiteral(" :  Aucun Laboratoire");
        return r;
    }
    QStringList brouillon;
    for (const auto& v : visites)
        brouillon << Date_Vers_AMJ(dateVisite(v)) + QStringLiteral("    ") + v.labo;
    r.entrees << QStringLiteral("  ");
    for (const QString& e : trier(brouillon))
        r.entrees << QStringLiteral("  ") + e.mid(8, 2) + QStringLiteral("  ") + e.mid(12);
    r.libelle = nomMois + QLatin1Char(' ') + an + QStringLiteral(" :  ") + QString::number(r.entrees.size() - 1) +
                QStringLiteral("  Laboratoire(s)");
    return r;
}

} // namespace calvora
