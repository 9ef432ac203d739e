/*
 * Turns the rows a change wrote into one French sentence for the journal. decrireChangement tries
 * its cases in a fixed order: a laboratory's row, a doctor taken out, a single visit with other
 * rows, an allowance for several doctors, and finally the first row plus a count of the rest. Each
 * row's own wording comes from uneLigne. It reads whichever of avant and apres is filled, and the
 * counts come from ComptesJournal, not from the rows passed.
 */
#include "store/Journal.h"

#include <QDateTime>
#include <QStringList>

namespace calvora {

namespace {

QString champ(const QJsonObject& o, const char* nom)
{
    return o.value(QLatin1String(nom)).toString();
}

QString deux(const QString& t)
{
    const QString s = t.trimmed();
    // Only a one-character value is padded: "7" gives "07", while an empty text stays empty and
    // "123" is left as it is.
    return s.size() == 1 ? QLatin1Char('0') + s : s;
}

QString dateDe(const QJsonObject& v)
{
    return dateLisible(champ(v, "Jour"), champ(v, "Mois"), champ(v, "An"));
}

// « le 18/12/2026 à 10H00 », the time when the visit has one.
QString quand(const QJsonObject& v, const char* article)
{
    QString t = QLatin1String(article) + QLatin1Char(' ') + dateDe(v);
    // The hour is trimmed, so a blank Heure adds nothing and the sentence ends at the date.
    if (!champ(v, "Heure").trimmed().isEmpty())
        t += QStringLiteral(" à ") + champ(v, "Heure").trimmed();
    return t;
}

QString rendezVous(const QJsonObject& v)
{
    return QStringLiteral("rendez-vous de %1 avec %2").arg(champ(v, "Labo"), champ(v, "Medecin"));
}

QString dateProduit(const QJsonObject& v)
{
    // A Date that is not an ISO date is shown as stored rather than dropped.
    const QDate d = QDate::fromString(champ(v, "Date"), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : champ(v, "Date");
}

QString passageLisible(const QString& p)
{
    return p.trimmed().isEmpty() ? QStringLiteral("non fixé") : p.trimmed();
}

// The card's fields as the card names them.
QString nomDuChamp(const QString& colonne)
{
    // Built once on first call; a column missing from the map keeps its own name in the list of
    // changed fields.
    static const std::map<QString, QString> noms{
        {QStringLiteral("Nom"), QStringLiteral("délégué")},
        {QStringLiteral("Tel"), QStringLiteral("téléphone")},
        {QStringLiteral("TelP"), QStringLiteral("téléphone portable")},
        {QStringLiteral("Email"), QStringLiteral("e-mail")},
        {QStringLiteral("Adresse"), QStringLiteral("adresse")},
        {QStringLiteral("CommuneVM"), QStringLiteral("commune")},
        {QStringLiteral("Url"), QStringLiteral("site")},
        {QStringLiteral("Budget"), QStringLiteral("budget")},
        {QStringLiteral("Mdp"), QStringLiteral("mot de passe")},
        {QStringLiteral("Laboratoire"), QStringLiteral("laboratoire")},
    };
    const auto it = noms.find(colonne);
    return it == noms.end() ? colonne : it->second;
}

QString uneLigne(const LigneJournal& l)
{
    // A deletion has an empty apres, so its sentence is drawn from avant; adds and changes read
    // apres.
    const QJsonObject& v = l.suppression() ? l.avant : l.apres;
    if (l.objet == QLatin1String("Visite")) {
        if (l.ajout())
            return rendezVous(v) + QLatin1Char(' ') + quand(v, "le") + QStringLiteral(" enregistré");
        if (l.suppression())
            return rendezVous(v) + QLatin1Char(' ') + quand(v, "du") + QStringLiteral(" supprimé");
        // Dates are compared once formatted, so Jour "7" and "07" count as the same day, while
        // Heure is compared untrimmed.
        if (dateDe(l.avant) != dateDe(l.apres) || champ(l.avant, "Heure") != champ(l.apres, "Heure"))
            return rendezVous(v) + QStringLiteral(" déplacé ") + quand(l.avant, "du") + QLatin1Char(' ') +
                   quand(l.apres, "au");
        return rendezVous(v) + QLatin1Char(' ') + quand(v, "du") + QStringLiteral(" modifié");
    }
    if (l.objet == QLatin1String("Labo")) {
        if (l.ajout())
            return QStringLiteral("laboratoire %1 ajouté").arg(champ(v, "Labo"));
        if (l.suppression())
            return QStringLiteral("laboratoire %1 supprimé").arg(champ(v, "Labo"));
        if (champ(l.avant, "Labo") != champ(l.apres, "Labo"))
            return QStringLiteral("laboratoire %1 renommé %2").arg(champ(l.avant, "Labo"), champ(l.apres, "Labo"));
        QStringList champs;
        // Only keys present in apres are walked, and Labo is skipped because a rename returned
        // above; a field that only avant has is not listed.
        for (auto it = l.apres.begin(); it != l.apres.end(); ++it)
            if (it.key() != QLatin1String("Labo") && l.avant.value(it.key()) != it.value())
                champs << nomDuChamp(it.key());
        return QStringLiteral("fiche du laboratoire %1 modifiée (%2)").arg(champ(v, "Labo"), champs.join(QStringLiteral(", ")));
    }
    if (l.objet == QLatin1String("Passage")) {
        // An added Passage row falls to the arrow form with an empty avant, giving « non fixé → …
        // ».
        const QString qui = QStringLiteral("passages annuels de %1 avec %2").arg(champ(v, "Labo"), champ(v, "Medecin"));
        if (l.suppression())
            return qui + QStringLiteral(" supprimés");
        return qui + QStringLiteral(" : ") + passageLisible(champ(l.avant, "Passage")) + QStringLiteral(" → ") +
               passageLisible(champ(l.apres, "Passage"));
    }
    // Any table other than Visite, Labo and Passage is worded as presented products.
    const QString qui = QStringLiteral("produits présentés par %1 à %2 le %3")
                            .arg(champ(v, "Labo"), champ(v, "Medecin"), dateProduit(v));
    if (l.ajout())
        return qui + QStringLiteral(" enregistrés");
    if (l.suppression())
        return qui + QStringLiteral(" supprimés");
    return qui + QStringLiteral(" modifiés");
}

qint64 compte(const ComptesJournal& c, const char* objet, char genre)
{
    const auto it = c.find({QLatin1String(objet), genre});
    // A kind the change never wrote counts as 0.
    return it == c.end() ? 0 : it->second;
}

QString pluriel(qint64 n, const char* un, const char* plusieurs)
{
    // Only n above 1 takes the plural, so 0 and 1 both read singular.
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n > 1 ? plusieurs : un);
}

} // namespace

QString dateLisible(const QString& jour, const QString& mois, const QString& an)
{
    return deux(jour) + QLatin1Char('/') + deux(mois) + QLatin1Char('/') + an.trimmed();
}

QString ligneDuJournal(const QString& moment, const QString& poste, const QString& compte, const QString& texte)
{
    const QDateTime m = QDateTime::fromString(moment, Qt::ISODate);
    // compte is optional: when it is empty the account in parentheses is left out.
    QString qui = QStringLiteral("poste ") + poste;
    if (!compte.isEmpty())
        qui += QStringLiteral(" (") + compte + QLatin1Char(')');
    // An unparseable moment is printed as given.
    return (m.isValid() ? m.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : moment) + QStringLiteral(" — ") + qui +
           QStringLiteral(" — ") + texte;
}

QString decrireChangement(const std::vector<LigneJournal>& lignes, const ComptesJournal& comptes)
{
    if (lignes.empty())
        return QStringLiteral("aucune modification");
    // The total covers every row of the change, which may be more than the rows passed in.
    qint64 total = 0;
    for (const auto& [cle, n] : comptes)
        total += n;
    // A laboratory's row leads: its visits and allowances went with it (a deletion, a
    // rename).
    for (const LigneJournal& l : lignes) {
        if (l.objet != QLatin1String("Labo"))
            continue;
        QString t = uneLigne(l);
        // Only a deletion looks up 'S' counts; an added or renamed laboratory looks up 'M', so its
        // visits and allowances are counted as changed.
        const QString genre = l.suppression() ? QStringLiteral("S") : QStringLiteral("M");
        QStringList avec;
        if (const qint64 v = compte(comptes, "Visite", genre[0].toLatin1()))
            avec << pluriel(v, "rendez-vous", "rendez-vous");
        if (const qint64 p = compte(comptes, "Passage", genre[0].toLatin1()))
            avec << pluriel(p, "nombre de passages", "nombres de passages");
        if (!avec.isEmpty())
            t += QStringLiteral(", avec ") + avec.join(QStringLiteral(" et "));
        return t;
    }
    const LigneJournal& premiere = lignes.front();
    // A doctor taken out of the book: his visits and allowances, and nothing else.
    const qint64 visitesOtees = compte(comptes, "Visite", 'S'), passagesOtes = compte(comptes, "Passage", 'S');
    // Every counted row is a deleted visit or allowance, and there is more than one. For example,
    // 3 visits and 1 allowance deleted give total 4 = 3 + 1.
    if (visitesOtees + passagesOtes == total && total > 1) {
        bool unMedecin = true;
        for (const LigneJournal& l : lignes)
            unMedecin = unMedecin && champ(l.avant, "Medecin") == champ(premiere.avant, "Medecin");
        // At least one allowance must go, and the doctor is checked only on the rows passed in.
        if (unMedecin && passagesOtes > 0)
            return QStringLiteral("médecin %1 retiré de l'agenda, avec %2 et %3")
                .arg(champ(premiere.avant, "Medecin"), pluriel(visitesOtees, "rendez-vous", "rendez-vous"),
                     pluriel(passagesOtes, "nombre de passages", "nombres de passages"));
    }
    // A visit moved takes its products with it: the visit's row says the change.
    for (const LigneJournal& l : lignes)
        if (l.objet == QLatin1String("Visite") && lignes.size() > 1 &&
            compte(comptes, "Visite", 'A') + compte(comptes, "Visite", 'M') + compte(comptes, "Visite", 'S') == 1)
            return uneLigne(l);
    // The allowance given for several doctors at once.
    if (compte(comptes, "Passage", 'A') + compte(comptes, "Passage", 'M') == total && total > 1) {
        QStringList medecins;
        for (const LigneJournal& l : lignes)
            medecins << champ(l.apres, "Medecin");
        const QString p = champ(premiere.apres, "Passage");
        // A blank allowance reads as added but not fixed.
        if (p.trimmed().isEmpty())
            return QStringLiteral("passages annuels de %1 ajoutés pour %2 (non fixés)")
                .arg(champ(premiere.apres, "Labo"), medecins.join(QStringLiteral(", ")));
        return QStringLiteral("passages annuels de %1 fixés à %2 pour %3")
            .arg(champ(premiere.apres, "Labo"), passageLisible(p), medecins.join(QStringLiteral(", ")));
    }
    QString t = uneLigne(premiere);
    // Total 3 adds « (et 2 autres modifications) »; total 2 adds « (et 1 autre modification) ».
    if (total > 1)
        t += QStringLiteral(" (et %1)").arg(pluriel(total - 1, "autre modification", "autres modifications"));
    return t;
}

} // namespace calvora
