#include "agenda/ListesRV.h"

#include "agenda/Dates.h"
#include "common/Tri.h"
#include "labs/Telephone.h"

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

// Entries sorted on their year-first date, read back from the last.
QStringList plusRecentsDabord(const QStringList& brouillon)
{
    QStringList r;
    const QStringList tries = trier(brouillon);
    for (auto it = tries.crbegin(); it != tries.crend(); ++it)
        r << Date_Vers_JMA(it->left(10)) + it->mid(10);
    return r;
}
} // namespace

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
    QStringList jour, brouillon;
    for (const auto& v : visites)
        if (dateDe(v) == aujourdhui)
            jour << entreeJourRV(v);
    for (const auto& v : visites) {
        const QDate d = dateDe(v);
        if (d.isValid() && d < aujourdhui)
            brouillon << Date_Vers_AMJ(dateVisite(v)) + QStringLiteral("    ") + v.labo;
    }
    r.jour = trier(jour);
    for (const QString& e : plusRecentsDabord(brouillon))
        r.historique << QStringLiteral("  ") + e.left(10) + QStringLiteral("  ") + e.mid(10);
    return r;
}

QStringList construireListeLabo(const std::vector<LigneVisite>& visites)
{
    QStringList brouillon;
    for (const auto& v : visites) {
        const QString t = v.heure.isEmpty() ? QStringLiteral("  (libre)") : QStringLiteral("  (") + v.heure + ")";
        brouillon << Date_Vers_AMJ(dateVisite(v)) + t;
    }
    return plusRecentsDabord(brouillon);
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

QString chiffresHeure(const QString& texte)
{
    QString r;
    for (const QChar c : texte)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && r.size() < 4)
            r += c;
    return r;
}

QString formeHeure(const QString& chiffres)
{
    if (chiffres.size() < 2)
        return chiffres;
    return chiffres.left(2) + QLatin1Char('H') + chiffres.mid(2);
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
