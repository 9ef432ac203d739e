// The visits: the agenda's reads, the booking checked and written under one lock, the
// deletions and the purge of a year.
#include "store/StoreInterne.h"

#include <QDateTime>

namespace calvora {

namespace {
template <typename R>
LigneVisite lireVisite(const R& q)
{
    return {q.entier(0), q.texte(1), q.texte(2), q.texte(3), q.texte(4), q.texte(5), q.texte(6)};
}

constexpr const char* kColonnesVisite = "SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite ";

} // namespace

Lu<std::vector<LigneVisite>> Store::visitesOu(const char* suite, std::initializer_list<QString> valeurs)
{
    const int avant = echecs_;
    std::vector<LigneVisite> r;
    Requete q(*this, (QByteArray(kColonnesVisite) + suite).constData());
    for (const QString& v : valeurs)
        q.lier(v);
    while (q.ligne())
        r.push_back(lireVisite(q));
    return lu(avant, std::move(r));
}

Lu<std::vector<LigneVisite>> Store::visitesMedecin(const QString& medecin)
{
    // No order: the callers sort, and the index gives the rows without a table visit.
    return visitesOu("WHERE MedecinCle = fr_cle(?)", {medecin});
}

// The lookups sort their few rows by "+Num", not "Num": an index whose rows come in Num
// order (an index of the year alone holds the year's visits so) would spare the engine that sort, and
// on a store without statistics the engine takes it for that, reading a whole year of
// visits for one doctor's day. "+Num" is a value, not the column: no index gives its
// order, and the index of the lookup is the one chosen, statistics or not.
Lu<std::vector<LigneVisite>> Store::visitesMois(const QString& medecin, const QString& an, const QString& mois)
{
    return visitesOu("WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? ORDER BY +Num", {medecin, an, mois});
}

Lu<std::vector<std::pair<QString, int>>> Store::compterVisitesParJour(const QString& medecin, const QString& an,
                                                                     const QString& mois)
{
    const int avant = echecs_;
    // Counted on the doctor's index alone: a month of a busy practice holds hundreds of
    // visits, of which the grid shows only the number per day.
    std::vector<std::pair<QString, int>> r;
    Requete q(*this, "SELECT Jour, count(*) FROM Visite WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? "
                     "GROUP BY Jour");
    q.lier(medecin).lier(an).lier(mois);
    while (q.ligne())
        r.emplace_back(q.texte(0), int(q.entier(1)));
    return lu(avant, std::move(r));
}

Lu<std::vector<LigneVisite>> Store::visitesJour(const QString& medecin, const QString& jour, const QString& mois,
                                                const QString& an)
{
    return visitesOu("WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? AND Jour = ? ORDER BY +Num", {medecin, an, mois, jour});
}

Lu<std::vector<LigneVisite>> Store::visitesLaboMedecin(const QString& labo, const QString& medecin)
{
    return visitesOu("WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) ORDER BY +Num", {labo, medecin});
}

namespace {
constexpr const char* kDateVisite = "(CAST(An AS INTEGER), CAST(Mois AS INTEGER), CAST(Jour AS INTEGER))";
} // namespace

Lu<std::vector<LigneVisite>> Store::visitesMedecinDuJour(const QString& medecin, const QDate& jour)
{
    const int avant = echecs_;
    std::vector<LigneVisite> r;
    // "Num", not "+Num" here: the date index gives a day's rows in Num order, which
    // makes it the index chosen, statistics or not (with "+Num" the engine would read
    // all the doctor's visits through Visite_Medecin_An_Mois, which holds them all).
    Requete q(*this, (QByteArray(kColonnesVisite) + "WHERE MedecinCle = fr_cle(?) AND " + kDateVisite +
                      " = (?, ?, ?) ORDER BY Num")
                         .constData());
    q.lier(medecin).lier(qint64(jour.year())).lier(qint64(jour.month())).lier(qint64(jour.day()));
    while (q.ligne())
        r.push_back(lireVisite(q));
    return lu(avant, std::move(r));
}

Lu<std::vector<LigneVisite>> Store::visitesMedecinAvant(const QString& medecin, const CleDate& avant, int nombre,
                                                       std::vector<CleDate>* cles)
{
    const int echecsAvant = echecs_;
    // By the index on the date's numbers, newest first. The year's own
    // comparison says nothing the dates' does not, but it is what bounds the index: the
    // engine takes no bound from a comparison of three values at once, and would read
    // every newer visit of the doctor before the first it keeps.
    static const QByteArray avantSql = QByteArray("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure, CAST(An AS INTEGER), "
                                       "CAST(Mois AS INTEGER), CAST(Jour AS INTEGER) FROM Visite WHERE MedecinCle = fr_cle(?) AND "
                                       "CAST(An AS INTEGER) <= ? AND ") + kDateVisite +
                                       " < (?, ?, ?) ORDER BY CAST(An AS INTEGER) DESC, CAST(Mois AS INTEGER) DESC, "
                                       "CAST(Jour AS INTEGER) DESC, Num DESC LIMIT ?";
    static const QByteArray jourSql = QByteArray(kColonnesVisite) + "WHERE MedecinCle = fr_cle(?) AND " + kDateVisite +
                                      " = (?, ?, ?) ORDER BY Num DESC";
    return visitesParJours(
        avantSql.constData(),
        [&](Requete& q) {
            q.lier(medecin).lier(avant.an).lier(avant.an).lier(avant.mois).lier(avant.jour).lier(qint64(nombre));
        },
        jourSql.constData(), medecin, nombre, cles, echecsAvant);
}

Lu<std::vector<LigneVisite>> Store::visitesMedecinApres(const QString& medecin, const std::optional<CleDate>& apres,
                                                       int nombre, std::vector<CleDate>* cles)
{
    const int echecsAvant = echecs_;
    // visitesMedecinAvant read the other way, on the same index: the year's comparison
    // bounds it from below, as the other's does from above; from the oldest, the index
    // is read from the doctor's first entry.
    static const QByteArray colonnes = "SELECT Num, Medecin, Labo, Jour, Mois, An, Heure, CAST(An AS INTEGER), "
                                       "CAST(Mois AS INTEGER), CAST(Jour AS INTEGER) FROM Visite WHERE MedecinCle = "
                                       "fr_cle(?) ";
    static const QByteArray ordre = " ORDER BY CAST(An AS INTEGER), CAST(Mois AS INTEGER), CAST(Jour AS INTEGER), Num "
                                    "LIMIT ?";
    static const QByteArray debutSql = colonnes + ordre;
    static const QByteArray apresSql = colonnes + "AND CAST(An AS INTEGER) >= ? AND " + kDateVisite + " > (?, ?, ?)" + ordre;
    static const QByteArray jourSql = QByteArray(kColonnesVisite) + "WHERE MedecinCle = fr_cle(?) AND " + kDateVisite +
                                      " = (?, ?, ?) ORDER BY Num";
    return visitesParJours(
        apres ? apresSql.constData() : debutSql.constData(),
        [&](Requete& q) {
            q.lier(medecin);
            if (apres)
                q.lier(apres->an).lier(apres->an).lier(apres->mois).lier(apres->jour);
            q.lier(qint64(nombre));
        },
        jourSql.constData(), medecin, nombre, cles, echecsAvant);
}

Lu<std::vector<LigneVisite>> Store::visitesParJours(const char* sql, const std::function<void(Requete&)>& lier,
                                                   const char* jourSql, const QString& medecin, int nombre,
                                                   std::vector<CleDate>* cles, int echecsAvant)
{
    // A failed read leaves no half-read dates behind.
    const auto resultat = [&](std::vector<LigneVisite> r) {
        auto l = lu(echecsAvant, std::move(r));
        if (!l.ok())
            cles->clear();
        return l;
    };
    std::vector<LigneVisite> r;
    cles->clear();
    int depuis = 0;
    {
        Requete q(*this, sql);
        lier(q);
        while (q.ligne()) {
            const CleDate cle{q.entier(7), q.entier(8), q.entier(9)};
            if (cles->empty() || cle != cles->back())
                depuis = int(r.size());
            cles->push_back(cle);
            r.push_back(lireVisite(q));
        }
    }
    // The limit may cut the last day read: its rows are left out, and that day is read
    // again whole.
    if (int(r.size()) < nombre || r.empty())
        return resultat(std::move(r));
    const CleDate dernier = cles->back();
    r.resize(std::size_t(depuis));
    cles->resize(std::size_t(depuis));
    Requete q(*this, jourSql);
    q.lier(medecin).lier(dernier.an).lier(dernier.mois).lier(dernier.jour);
    while (q.ligne()) {
        r.push_back(lireVisite(q));
        cles->push_back(dernier);
    }
    return resultat(std::move(r));
}

Lu<int> Store::compterVisitesMedecinAvant(const QString& medecin, const CleDate& avant)
{
    const int echecsAvant = echecs_;
    // On the doctor's date index: all his entries, which are counted without reading
    // their dates, less those dated avant or after (a few months of visits to come),
    // the index bounded by the year. The dates of 200,000 entries compared would cost
    // twice the count.
    static const QByteArray sql = QByteArray("SELECT count(*) - (SELECT count(*) FROM Visite WHERE MedecinCle = "
                                             "fr_cle(?1) AND CAST(An AS INTEGER) >= ?2 AND ") +
                                  kDateVisite + " >= (?2, ?3, ?4)) FROM Visite WHERE MedecinCle = fr_cle(?1)";
    Requete q(*this, sql.constData());
    q.lier(medecin).lier(avant.an).lier(avant.mois).lier(avant.jour);
    const int n = q.ligne() ? int(q.entier(0)) : 0;
    return lu(echecsAvant, n);
}

Lu<int> Store::compterVisitesLaboMedecinAn(const QString& labo, const QString& medecin, const QString& an)
{
    const int avant = echecs_;
    Requete q(*this, "SELECT COUNT(*) FROM Visite WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) AND An = ?");
    q.lier(labo).lier(medecin).lier(an);
    const int n = q.ligne() ? int(q.entier(0)) : 0;
    return lu(avant, n);
}

qint64 Store::ajouterVisite(const LigneVisite& v)
{
    Requete q(*this, "INSERT INTO Visite (Medecin, Labo, Jour, Mois, An, Heure, MedecinCle, LaboCle) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, fr_cle(?1), fr_cle(?2))");
    q.lier(v.medecin).lier(v.labo).lier(v.jour).lier(v.mois).lier(v.an).lier(v.heure);
    if (!q.executer())
        return -1;
    return dernierNum_;
}

Lu<bool> Store::visiteExiste(const LigneVisite& v)
{
    const int avant = echecs_;
    Requete d(*this, "SELECT 1 FROM Visite WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) AND Jour = ? AND Mois = ? "
                     "AND An = ? LIMIT 1");
    d.lier(v.labo).lier(v.medecin).lier(v.jour).lier(v.mois).lier(v.an);
    const bool existe = d.ligne();
    return lu(avant, existe);
}

Store::Reservation Store::reserverVisite(const LigneVisite& v,
                                        const std::function<bool(int, const QString&)>& accepter,
                                        const std::function<bool()>& presents)
{
    Reservation r;
    erreur_.clear();
    // A failed read below fails the transaction: it is never taken for "no visit" or
    // "no allowance". presents() reads on its own: it leaves erreur_ set when it fails.
    const bool ok = transaction([&] {
        // A laboratory or a doctor removed or renamed elsewhere since it was chosen
        // here: a visit saved under its name would belong to no one.
        if (presents) {
            const bool la = presents();
            if (!erreur_.isEmpty())
                return false;
            if (!la) {
                r.etat = Reservation::Etat::Disparu;
                return false;
            }
        }
        const auto existe = visiteExiste(v);
        if (!existe.ok())
            return false;
        if (*existe) {
            r.etat = Reservation::Etat::Doublon;
            return false;
        }
        const auto nombre = compterVisitesLaboMedecinAn(v.labo, v.medecin, v.an);
        const auto p = passage(v.labo, v.medecin);
        if (!nombre.ok() || !p.ok())
            return false;
        r.nombre = *nombre;
        r.passage = *p ? (*p)->passage : QString();
        if (!accepter(r.nombre, r.passage)) {
            r.etat = Reservation::Etat::Refusee;
            return false;
        }
        return ajouterVisite(v) >= 0;
    });
    if (ok)
        r.etat = Reservation::Etat::Enregistree;
    return r;
}

Store::Deplacement Store::deplacerVisite(qint64 num, const LigneVisite& attendue, const LigneVisite& nouvelle,
                                        const std::function<bool(int, const QString&)>& accepter)
{
    Deplacement r;
    erreur_.clear();
    const bool ok = transaction([&] {
        const auto lue = visiteParNum(num);
        if (!lue.ok())
            return false;
        if (!*lue) {
            r.etat = Deplacement::Etat::Disparue;
            return false;
        }
        // Moved, renamed or given another time elsewhere since it was chosen here: the
        // user would move a visit he has not seen.
        const LigneVisite& v = **lue;
        const auto meme = [](const QString& a, const QString& b) { return plier(a.trimmed()) == plier(b.trimmed()); };
        if (!meme(v.medecin, attendue.medecin) || !meme(v.labo, attendue.labo) || v.jour != attendue.jour ||
            v.mois != attendue.mois || v.an != attendue.an || v.heure != attendue.heure) {
            r.etat = Deplacement::Etat::Changee;
            return false;
        }
        {
            Requete d(*this, "SELECT 1 FROM Visite WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) AND Jour = ? "
                             "AND Mois = ? AND An = ? AND Num <> ? LIMIT 1");
            d.lier(v.labo).lier(v.medecin).lier(nouvelle.jour).lier(nouvelle.mois).lier(nouvelle.an).lier(num);
            if (d.ligne()) {
                r.etat = Deplacement::Etat::Doublon;
                return false;
            }
            if (d.echec())
                return false;
        }
        // The visit moved is one of the year's already when it stays in its year: it is
        // not counted twice.
        const auto nombre = compterVisitesLaboMedecinAn(v.labo, v.medecin, nouvelle.an);
        const auto p = passage(v.labo, v.medecin);
        if (!nombre.ok() || !p.ok())
            return false;
        r.nombre = *nombre - (nouvelle.an == v.an ? 1 : 0);
        r.passage = *p ? (*p)->passage : QString();
        if (!accepter(r.nombre, r.passage)) {
            r.etat = Deplacement::Etat::Refusee;
            return false;
        }
        Requete q(*this, "UPDATE Visite SET Jour = ?, Mois = ?, An = ?, Heure = ? WHERE Num = ?");
        if (!q.lier(nouvelle.jour).lier(nouvelle.mois).lier(nouvelle.an).lier(nouvelle.heure).lier(num).executer())
            return false;
        // The products presented at the visit are kept by its day: they go with it.
        const QDate avant(v.an.trimmed().toInt(), v.mois.trimmed().toInt(), v.jour.trimmed().toInt());
        const QDate apres(nouvelle.an.trimmed().toInt(), nouvelle.mois.trimmed().toInt(), nouvelle.jour.trimmed().toInt());
        if (avant.isValid() && apres.isValid() && avant != apres) {
            Requete pr(*this, "UPDATE Produit SET Date = ? WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) AND Date = ?");
            if (!pr.lier(apres.toString(Qt::ISODate)).lier(v.labo).lier(v.medecin).lier(avant.toString(Qt::ISODate))
                     .executer())
                return false;
        }
        return true;
    });
    if (ok)
        r.etat = Deplacement::Etat::Deplacee;
    return r;
}

bool Store::ajouterVisites(const std::vector<LigneVisite>& visites)
{
    return transaction([&] {
        for (const LigneVisite& v : visites)
            if (ajouterVisite(v) < 0)
                return false;
        return true;
    });
}

bool Store::supprimerVisite(const QString& jour, const QString& mois, const QString& an, const QString& labo,
                            const QString& medecin)
{
    erreur_.clear();
    Requete q(*this, "DELETE FROM Visite WHERE Num = (SELECT Num FROM Visite WHERE Jour = ? AND Mois = ? AND An = ? "
                     "AND LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) ORDER BY +Num LIMIT 1)");
    q.lier(jour).lier(mois).lier(an).lier(labo).lier(medecin);
    if (!q.executer())
        return false;
    return changements_ > 0;
}

bool Store::supprimerVisiteNum(qint64 num, const QString& labo, const QString& medecin)
{
    erreur_.clear();
    Requete q(*this, "DELETE FROM Visite WHERE Num = ? AND LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?)");
    q.lier(num).lier(labo).lier(medecin);
    if (!q.executer())
        return false;
    return changements_ > 0;
}

int Store::purgerAnnee(const QString& an, const std::function<bool()>& copieAvant)
{
    int n = -1;
    transaction([&] {
        {
            // Nothing to delete, nothing to copy.
            Requete q(*this, "SELECT 1 FROM Visite WHERE An = ? LIMIT 1");
            if (!q.lier(an).ligne()) {
                if (q.echec())
                    return false;
                n = 0;
                return true;
            }
        }
        // The copy is made here, under the write lock this transaction holds and before
        // anything is changed: no other workstation can book between the copy and the
        // deletion, so the copy holds every visit the purge removes.
        if (copieAvant && !surServeur() && !copieAvant())
            return false;
        // A purge takes old rows out of the store, not visits out of the doctors' past: the
        // events already on their calendars stay, their notes kept and marked, so that no
        // look at a calendar takes them for visits deleted.
        Requete marquer(*this, "UPDATE Publiee SET Empreinte = ? WHERE Num IN (SELECT Num FROM Visite WHERE An = ?)");
        if (!marquer.lier(kEvenementPurge).lier(an).executer())
            return false;
        // The journal keeps the purge as one change, not its visits one by one: its
        // remedy is the copy made above, not an undo. What the journal held of that
        // year's visits goes with them.
        // The year's counts by month go at once, not one visit at a time (see schema.sql).
        if (!surServeur()) {
            Requete comptes(*this, "DELETE FROM VisiteMois WHERE An = ?");
            if (!comptes.lier(an).executer())
                return false;
        }
        if (!taireJournal(true))
            return false;
        Requete q(*this, "DELETE FROM Visite WHERE An = ?");
        const bool efface = q.lier(an).executer();
        if (!taireJournal(false) || !efface)
            return false;
        n = int(changements_);
        Requete oubli(*this, "DELETE FROM Journal WHERE Modification IN (SELECT Num FROM Modification WHERE An = ?)");
        if (!oubli.lier(an).executer())
            return false;
        Requete entetes(*this, "DELETE FROM Modification WHERE An = ?");
        if (!entetes.lier(an).executer())
            return false;
        Requete purge(*this, "INSERT INTO Modification (Moment, Poste, Compte, Texte, Annule) VALUES (?, ?, ?, ?, -1)");
        if (!purge.lier(QDateTime::currentDateTime().toString(Qt::ISODate))
                 .lier(QString::fromUtf8(journal_.poste))
                 .lier(QString::fromUtf8(journal_.compte))
                 .lier(QStringLiteral("visites de l'année %1 purgées (%2)").arg(an.trimmed()).arg(n))
                 .executer())
            return false;
        Requete retirer(*this, "DELETE FROM APublier WHERE EXISTS (SELECT 1 FROM Publiee WHERE Publiee.Num = "
                                 "APublier.Num AND Publiee.Empreinte = ?)");
        return retirer.lier(kEvenementPurge).executer();
    });
    return n;
}

Lu<std::optional<LigneVisite>> Store::visiteParNum(qint64 num)
{
    const auto v = visitesOu("WHERE Num = CAST(? AS INTEGER)", {QString::number(num)});
    if (!v.ok())
        return v.echec();
    return v->empty() ? std::optional<LigneVisite>() : std::optional<LigneVisite>(v->front());
}

} // namespace calvora
