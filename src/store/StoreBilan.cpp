// The year's review: the year's visits by laboratory and by month, the allowances and
// the laboratories, in one read.
#include "store/StoreInterne.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace calvora {

namespace {
// A month's count added to the year's: "3" and "03" are one month; a text that is no
// month (0, 13) is not counted.
void ajouterAuMois(std::array<int, 12>& annee, const QString& mois, qint64 nombre)
{
    const int m = mois.trimmed().toInt();
    if (m >= 1 && m <= 12)
        annee[std::size_t(m - 1)] += int(nombre);
}
} // namespace

Lu<Store::BilanLu> Store::lireBilan(const QString& an, const QString& medecin, const QDate& jour)
{
    // On a store file the review takes more than one statement (the current month by
    // day, a doctor's months): they read one state of the book, in one read transaction,
    // another workstation's write waiting the few milliseconds it lasts. Read one after
    // the other, a visit booked between two would be counted in one and not the other.
    const bool instantane = !surServeur() && !enTransaction_ && executer("BEGIN");
    auto r = lireBilanEnCours(an, medecin, jour);
    if (instantane && !executer("COMMIT"))
        executer("ROLLBACK");
    return r;
}

Lu<Store::BilanLu> Store::lireBilanEnCours(const QString& an, const QString& medecin, const QDate& jour)
{
    const int avant = echecs_;
    // The visits before jour: all of a past year's, none of a year to come.
    const int annee = an.trimmed().toInt();
    const qint64 moisAvant = annee < jour.year() ? 13 : annee > jour.year() ? 0 : jour.month();
    const qint64 jourAvant = annee == jour.year() ? jour.day() : 0;
    const bool tous = medecin.isEmpty();
    const bool serveur = surServeur();
    // One statement: the year's visits counted by laboratory (kind 0) and by month (3),
    // the allowance rows (1) and the laboratories (2), told apart by their first column;
    // the year's visits are gone through once.
    // - A server groups by the name as spelt (grouped under its collation, which folds
    //   letter case, it takes twice as long) and by month in the same pass: grouping
    //   sets, a hash table each.
    // - A store file, for every doctor, adds up the year's counts by laboratory and
    //   month that its triggers keep (VisiteMois): by laboratory (kind 4) in its key's
    //   order, and by month (3) in its index's, a few thousand counts where the year has
    //   a hundred thousand visits. The current month's visits are then counted for
    //   their day in a second read, that month's alone through the year's index, in
    //   the laboratories' order (one look-up per laboratory would cost more than the
    //   rest of the review). The key is not the name: the Labo rows give it, and for a
    //   key that no Labo row has, one of its visits spells it (below). A count of 0 (a
    //   visit's keys being mended) is no laboratory.
    // - A store file, for a doctor, reads his index alone (the name is in it, but not
    //   in the laboratory's order) and groups by the name as spelt, compared bytewise
    //   (the sort under the programs' folding collation costs twice as much; the
    //   spellings of one laboratory are added up by the review, as a server's are): his
    //   months are a second read of the same index.
    QString visites;
    if (serveur)
        visites = QStringLiteral("SELECT CASE WHEN GROUPING(Labo COLLATE \"C\") = 0 THEN 0 ELSE 3 END, Labo COLLATE "
                                 "\"C\", Mois, %1, count(*), NULL, 0 FROM Visite WHERE %2An = ?1 GROUP BY GROUPING SETS "
                                 "((Labo COLLATE \"C\"), (Mois)) ");
    else if (tous)
        visites = QStringLiteral("SELECT 4, nullif(LaboCle, X''), NULL, sum(%1), sum(Nombre), NULL, 0 FROM VisiteMois "
                                 "INDEXED BY sqlite_autoindex_VisiteMois_1 WHERE %2An = ?1 AND Nombre <> 0 GROUP BY "
                                 "LaboCle UNION ALL SELECT 3, NULL, nullif(Mois, X''), CASE WHEN typeof(Mois) = 'text' "
                                 "THEN CAST(Mois AS INTEGER) ELSE 0 END, sum(Nombre), NULL, 0 FROM VisiteMois INDEXED "
                                 "BY VisiteMois_Mois WHERE An = ?1 AND Nombre <> 0 GROUP BY Mois ");
    else
        visites = QStringLiteral("SELECT 0, Labo, NULL, %1, count(*), NULL, 0 FROM Visite WHERE %2An = ?1 GROUP BY "
                                 "Labo COLLATE BINARY ");
    // The visits before (month, day) ?M, ?J as the booking reads a date (the leading
    // whole number of each text). A server reads each row's texts through a function,
    // which costs more than the rest of the statement: a month written as the programs
    // write it ("3" or "03") is looked up in a set of such texts instead (a hash), the
    // function kept for the others. The sets are made of the month's number alone.
    const auto avantLe = [&]() -> QString {
        const bool compte = !serveur && tous;
        if (moisAvant == 13)
            return compte ? QStringLiteral("Nombre") : QStringLiteral("count(*)");
        if (moisAvant == 0)
            return QStringLiteral("0");
        // A month's count is before the day as a whole when its month is (a month that
        // is no text, NULL, never is); the current month's days are counted apart, below.
        if (compte)
            return QStringLiteral("CASE WHEN typeof(Mois) = 'text' AND CAST(Mois AS INTEGER) < ?M THEN Nombre ELSE 0 END");
        const QString exact = QStringLiteral("(CAST(Mois AS INTEGER), CAST(Jour AS INTEGER)) < (?M, ?J)");
        if (!serveur)
            return QStringLiteral("sum(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(exact);
        // "WHEN Mois IN (…) THEN r" for the months de to a (none: no branch; a set holding
        // some other text would take a month that is no month with it).
        const auto quand = [](int de, int a, const QString& alors) {
            QStringList t;
            for (int m = de; m <= a; ++m) {
                t << QStringLiteral("'%1'").arg(m);
                if (m < 10)
                    t << QStringLiteral("'0%1'").arg(m);
            }
            return t.isEmpty() ? QString() : QStringLiteral("WHEN Mois IN (%1) THEN %2 ").arg(t.join(QLatin1Char(',')), alors);
        };
        const int m = int(moisAvant);
        return QStringLiteral("sum(CASE %1%2%3WHEN %4 THEN 1 ELSE 0 END)")
            .arg(quand(1, m - 1, QStringLiteral("1")),
                 quand(m, m, QStringLiteral("CASE WHEN CAST(Jour AS INTEGER) < ?J THEN 1 ELSE 0 END")),
                 quand(m + 1, 12, QStringLiteral("0")), exact);
    };
    // The year ?1, the doctor ?2, then the day when the statement compares with it.
    const bool dateComparee = moisAvant > 0 && moisAvant < 13;
    const bool jourApart = dateComparee && !serveur && tous;
    const QString avantLeJour = avantLe()
                                    .replace(QLatin1String("?M"), tous ? QStringLiteral("?2") : QStringLiteral("?3"))
                                    .replace(QLatin1String("?J"), tous ? QStringLiteral("?3") : QStringLiteral("?4"));
    const QString duMedecin = tous ? QString() : QStringLiteral("MedecinCle = fr_cle(?2) AND ");
    // The allowances and the laboratories first: a server sends them while it goes
    // through the year's visits, and they are read meanwhile (row by row).
    const QByteArray sql =
        (QStringLiteral("SELECT 1, Labo, Medecin, 0, 0, Passage, Num FROM Passage ") +
         (tous ? QString() : QStringLiteral("WHERE MedecinCle = fr_cle(?2) ")) +
         QStringLiteral("UNION ALL SELECT 2, Labo, %1, 0, 0, NULL, Num FROM Labo UNION ALL ")
             .arg(serveur ? QStringLiteral("NULL") : QStringLiteral("LaboCle")) +
         visites.arg(avantLeJour, duMedecin))
            .toUtf8();
    Requete q(*this, sql.constData());
    q.parLigne();
    q.lier(an);
    if (!tous)
        q.lier(medecin);
    if (dateComparee)
        q.lier(moisAvant);
    if (dateComparee && !jourApart)
        q.lier(jourAvant);
    BilanLu r;
    r.serveur = serveur;
    // Texts repeat from row to row: every doctor's allowances (a few numbers, over and
    // over).
    Requete::TextesRepetes<1> labos;
    Requete::TextesRepetes<16> medecins, accordes;
    // The texts of the current month as the visits write it ("12", and maybe "012").
    QStringList moisCourant;
    while (q.ligne()) {
        switch (q.entier(0)) {
        case 0: r.visites.push_back({q.texte(1), int(q.entier(3)), int(q.entier(4))}); break;
        case 1:
            r.passages.push_back({q.entier(6), q.texte(1, labos), q.texte(2, medecins), q.texte(5, accordes)});
            break;
        case 3:
            ajouterAuMois(r.mois, q.texte(2), q.entier(4));
            if (jourApart && q.entier(3) == moisAvant)
                moisCourant << q.texte(2);
            break;
        case 4: r.visites.push_back({q.texte(1), int(q.entier(3)), int(q.entier(4))}); break;
        default:
            r.labos << q.texte(1);
            if (!serveur)
                r.clesLabos << q.texte(2);
            break;
        }
    }
    // The current month's visits before the day, by laboratory's key, added to the
    // laboratory's line (a key the counts had: a visit of that month is counted there).
    if (jourApart && echecs_ == avant && !moisCourant.isEmpty()) {
        QHash<QString, std::size_t> lignes;
        lignes.reserve(qsizetype(r.visites.size()));
        for (std::size_t i = 0; i < r.visites.size(); ++i)
            lignes.insert(r.visites[i].labo, i);
        for (const QString& mois : std::as_const(moisCourant)) {
            Requete jours(*this, "SELECT LaboCle, count(*) FROM Visite WHERE An = ? AND Mois = ? AND CAST(Jour AS "
                                 "INTEGER) < ? GROUP BY LaboCle");
            jours.lier(an).lier(mois).lier(jourAvant);
            while (jours.ligne()) {
                const auto l = lignes.constFind(jours.texte(0));
                if (l != lignes.constEnd())
                    r.visites[*l].avant += int(jours.entier(1));
            }
        }
    }
    // A laboratory the visits name that has no card is named as one of its visits spells
    // it, not by its key: looked up for those keys alone (none or a few), by the
    // laboratory's index, after the one read that streams the year's groups.
    if (!serveur && tous && echecs_ == avant) {
        QSet<QString> fiches;
        fiches.reserve(r.clesLabos.size());
        for (const QString& l : std::as_const(r.clesLabos))
            fiches.insert(l);
        r.visitesParCle = true;
        for (auto& v : r.visites) {
            if (fiches.contains(v.labo))
                continue;
            Requete nom(*this, "SELECT Labo FROM Visite WHERE LaboCle = ? AND +An = ? LIMIT 1");
            if (nom.lier(v.labo).lier(an).ligne() && !nom.texte(0).isEmpty())
                v.labo = nom.texte(0);
        }
    }
    if (!serveur && !tous && echecs_ == avant) {
        const auto parMois = compterVisitesParMois(an, medecin);
        if (parMois.ok())
            r.mois = *parMois;
    }
    return lu(avant, std::move(r));
}

Lu<std::array<int, 12>> Store::compterVisitesParMois(const QString& an, const QString& medecin)
{
    const int avant = echecs_;
    // On a store file, a doctor's grouped in the order of the index read, which the engine
    // then need not sort; every doctor's from the counts by laboratory and month the
    // triggers keep (a year of a large practice is a hundred thousand visits, a few
    // thousand counts), added up here. A server groups them in a hash table. "3" and
    // "03" are one month.
    Requete q(*this, !medecin.isEmpty() ? "SELECT Mois, count(*) FROM Visite WHERE MedecinCle = fr_cle(?2) AND An = ?1 "
                                          "GROUP BY Mois"
                     : surServeur()     ? "SELECT Mois, count(*) FROM Visite WHERE An = ?1 GROUP BY Mois"
                                        : "SELECT nullif(Mois, X''), sum(Nombre) FROM VisiteMois WHERE An = ?1 GROUP "
                                          "BY Mois");
    q.lier(an);
    if (!medecin.isEmpty())
        q.lier(medecin);
    std::array<int, 12> r{};
    while (q.ligne())
        ajouterAuMois(r, q.texte(0), q.entier(1));
    return lu(avant, r);
}

} // namespace calvora
