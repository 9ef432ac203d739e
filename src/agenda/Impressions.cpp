/*
 * Builds the agenda's printed documents as HTML text (the day's sheet, a doctor's month, a
 * laboratory's card) and writes such a document to a PDF file. Each document is entete, then
 * tables made by tableau, then fin, with every stored text escaped by html before it enters the
 * markup. ecrirePdf lays the text out on A4 pages with 15 mm margins through imprimerDocument,
 * then checks the file left on disk.
 */
#include "agenda/Impressions.h"

#include "agenda/Dates.h"
#include "agenda/ListesRV.h"
#include "common/Erreurs.h"
#include "common/ImpressionPaginee.h"
#include "common/MasqueDeLUtilisateur.h"

#include <QFile>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>

namespace calvora {

namespace {

QString html(const QString& t)
{
    return t.toHtmlEscaped();
}

QString dateLongue(const QDate& d)
{
    // Day name, day number, month name and year in French, whatever the system's locale.
    return QLocale(QLocale::French, QLocale::France).toString(d, QStringLiteral("dddd d MMMM yyyy"));
}

QString entete(const QString& titre, const QString& sousTitre = QString())
{
    // Opens the html and body elements that fin closes, so every document built on entete must end
    // with fin.
    QString h = QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 10pt\"><h2>%1</h2>").arg(html(titre));
    if (!sousTitre.isEmpty())
        h += QStringLiteral("<p><i>%1</i></p>").arg(html(sousTitre));
    return h;
}

// A table over the page's width, its columns in the widths given (percentages): the
// same sheet's tables line up whatever their contents. The header row is the table's
// head, printed again on each page the table goes on to.
QString tableau(const QStringList& colonnes, const QList<int>& largeurs, const std::vector<QStringList>& lignes)
{
    QString h = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\"><thead><tr>");
    for (qsizetype i = 0; i < colonnes.size(); ++i)
        h += QStringLiteral("<th align=\"left\" width=\"%1%\">%2</th>").arg(largeurs.value(i)).arg(html(colonnes[i]));
    h += QStringLiteral("</tr></thead>");
    for (const QStringList& l : lignes) {
        h += QStringLiteral("<tr>");
        // An empty cell holds a space: a table ending on an empty cell would take the
        // gap above the heading that follows it.
        for (const QString& c : l)
            h += QStringLiteral("<td>%1</td>")
                     .arg(c.trimmed().isEmpty() ? QStringLiteral("&nbsp;")
                                                : html(c).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        h += QStringLiteral("</tr>");
    }
    return h + QStringLiteral("</table>");
}

// The holiday of day d ("Noël"), empty on other days.
QString ferie(const QDate& d)
{
    // "ddmmNom;..." : the day's holiday by its key.
    const QString cle = d.toString(QStringLiteral("ddMM"));
    // The first four characters of each entry are compared with the day and month, the rest is the
    // name; the first entry that matches wins.
    for (const QString& f : Jours_Feries(QString::number(d.year())).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (f.left(4) == cle)
            return f.mid(4);
    return {};
}

QString fin()
{
    return QStringLiteral("<p style=\"font-size: 8pt\">Calvora - gestion de la visite médicale</p></body></html>");
}

} // namespace

QString documentFeuilleDuJour(const QDate& jour,
                              const std::vector<std::pair<QString, std::vector<VisiteImprimee>>>& parMedecin,
                              const QStringList& absents)
{
    const QString nomFerie = ferie(jour);
    QString h = entete(QStringLiteral("Rendez-vous du ") + dateLongue(jour),
                       nomFerie.isEmpty() ? QString() : QStringLiteral("Férié : ") + nomFerie);
    for (const auto& [medecin, visites] : parMedecin) {
        h += QStringLiteral("<h3>%1</h3>").arg(html(medecin));
        // An absent doctor's visits are still listed below the absence line.
        if (absents.contains(medecin))
            h += QStringLiteral("<p><b>Absence</b></p>");
        if (visites.empty()) {
            h += QStringLiteral("<p>Pas de visiteur médical attendu.</p>");
            continue;
        }
        auto triees = visites;
        // Times compare as text, so "09H00" comes before "10H00" and a visit with no time comes
        // first, shown as "(libre)"; equal times keep the order they were given in.
        std::stable_sort(triees.begin(), triees.end(),
                         [](const VisiteImprimee& a, const VisiteImprimee& b) { return a.visite.heure < b.visite.heure; });
        std::vector<QStringList> lignes;
        for (const auto& v : triees)
            lignes.push_back({v.visite.heure.isEmpty() ? QStringLiteral("(libre)") : v.visite.heure, v.visite.labo,
                              v.delegue.trimmed(), QStringList{v.tel, v.telP}.filter(QRegularExpression(QStringLiteral("\\S"))).join(QLatin1Char('\n'))});
        h += tableau({QStringLiteral("Heure"), QStringLiteral("Laboratoire"), QStringLiteral("Délégué médical"),
                      QStringLiteral("Téléphone")},
                     {12, 30, 30, 28}, lignes);
    }
    return h + fin();
}

QString documentMoisMedecin(const QString& medecin, int annee, int mois, const std::vector<LigneVisite>& visites,
                            const QStringList& absences)
{
    const QDate premier(annee, mois, 1);
    const QLocale fr(QLocale::French, QLocale::France);
    QString h = entete(medecin + QStringLiteral(" - ") + fr.toString(premier, QStringLiteral("MMMM yyyy")));
    std::vector<QStringList> lignes;
    // Walks every day of the month: the loop stops when addDays crosses into the next month, so 28
    // to 31 lines.
    for (QDate d = premier; d.month() == mois; d = d.addDays(1)) {
        QStringList notes;
        if (const QString f = ferie(d); !f.isEmpty())
            notes << QStringLiteral("Férié : ") + f;
        if (absences.contains(texteJour(d)))
            notes << QStringLiteral("Absence");
        // The day's visits by their time, as the day's sheet lists them (whatever order
        // they were booked in).
        std::vector<const LigneVisite*> duJour;
        for (const LigneVisite& v : visites)
            if (QDate(v.an.trimmed().toInt(), v.mois.trimmed().toInt(), v.jour.trimmed().toInt()) == d)
                duJour.push_back(&v);
        std::stable_sort(duJour.begin(), duJour.end(),
                         [](const LigneVisite* a, const LigneVisite* b) { return a->heure < b->heure; });
        QStringList labos;
        for (const LigneVisite* v : duJour)
            labos << v->labo + (v->heure.isEmpty() ? QString() : QStringLiteral(" (") + v->heure + QLatin1Char(')'));
        lignes.push_back({fr.toString(d, QStringLiteral("dddd d")), notes.join(QStringLiteral(", ")), labos.join(QLatin1Char('\n'))});
    }
    // A month without holiday or absence has no remark column: its width goes to the
    // laboratories, whose long names then take one line each, and the month fewer pages.
    const bool remarques =
        std::any_of(lignes.begin(), lignes.end(), [](const QStringList& l) { return !l[1].isEmpty(); });
    if (remarques) {
        h += tableau({QStringLiteral("Jour"), QStringLiteral("Remarque"), QStringLiteral("Laboratoires reçus")},
                     {20, 30, 50}, lignes);
    } else {
        // Drops the empty remark from every line, so each line has two cells to match the two
        // headers.
        for (QStringList& l : lignes)
            l.removeAt(1);
        h += tableau({QStringLiteral("Jour"), QStringLiteral("Laboratoires reçus")}, {20, 80}, lignes);
    }
    return h + fin();
}

QString documentFicheLabo(const LigneLabo& l, const std::vector<LigneVisite>& visites)
{
    QString h = entete(l.labo);
    std::vector<QStringList> fiche = {{QStringLiteral("Délégué médical"), l.nom.trimmed()},
                                      {QStringLiteral("Téléphone"), l.tel},
                                      {QStringLiteral("Portable"), l.telP},
                                      {QStringLiteral("Courriel"), l.email},
                                      {QStringLiteral("Adresse"), l.adresse},
                                      {QStringLiteral("Site"), l.url}};
    // The header's second column is blank: the card is a two-column table of field names and
    // values, with blank values printed as a space.
    h += tableau({QStringLiteral("Fiche"), QString()}, {25, 75}, fiche);
    h += QStringLiteral("<h3>Visites</h3>");
    std::vector<QStringList> lignes;
    for (const auto& e : entreesListeLabo(visites)) {
        // The doctor comes from the first visit with the same number; with none the cell stays
        // empty.
        const auto v = std::find_if(visites.begin(), visites.end(), [&](const LigneVisite& x) { return x.num == e.num; });
        lignes.push_back({e.texte, v != visites.end() ? v->medecin : QString()});
    }
    if (lignes.empty())
        h += QStringLiteral("<p>Aucune visite enregistrée.</p>");
    else
        h += tableau({QStringLiteral("Date"), QStringLiteral("Médecin")}, {50, 50}, lignes);
    return h + fin();
}

bool ecrirePdf(const QString& document, const QString& chemin, QString* erreur)
{
    {
        const MasqueDeLUtilisateur masque;
        QPdfWriter pdf(chemin);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setCreator(QStringLiteral("Calvora"));
        if (!imprimerDocument(document, pdf)) {
            if (erreur)
                *erreur = expliquerErreur(QStringLiteral("cannot create ") + chemin, chemin);
            return false;
        }
    }
    QFile f(chemin);
    // A missing or empty file counts as a failure even when imprimerDocument reported success.
    if (!f.exists() || f.size() == 0) {
        if (erreur)
            *erreur = expliquerErreur(QStringLiteral("cannot create ") + chemin, chemin);
        return false;
    }
    return true;
}

} // namespace calvora
