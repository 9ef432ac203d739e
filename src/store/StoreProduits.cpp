// The products left at each visit (the Produit table) and their search.
#include "store/StoreInterne.h"
#include "store/DialectePg.h"

namespace calvora {

namespace {
template <typename R>
LigneProduit lireProduit(const R& q)
{
    return {q.entier(0), q.texte(1), q.texte(2), q.texte(3), QDate::fromString(q.texte(4), Qt::ISODate),
            q.texte(5)};
}
} // namespace

qint64 Store::ajouterProduit(const LigneProduit& p)
{
    Requete q(*this, "INSERT INTO Produit (Medecin, Labo, Delegue, Date, Produit, MedecinCle, LaboCle, DelegueCle) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, fr_cle(?1), fr_cle(?2), fr_cle(?3))");
    q.lier(p.medecin).lier(p.labo).lier(p.delegue).lier(p.date.toString(Qt::ISODate)).lier(p.produit);
    if (!q.executer())
        return -1;
    return dernierNum_;
}

Lu<std::vector<LigneProduit>> Store::produitsOu(const char* suite, std::initializer_list<QString> valeurs)
{
    const int avant = echecs_;
    std::vector<LigneProduit> r;
    Requete q(*this, (QByteArray("SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit ") + suite).constData());
    for (const QString& v : valeurs)
        q.lier(v);
    while (q.ligne())
        r.push_back(lireProduit(q));
    return lu(avant, std::move(r));
}

Lu<std::optional<LigneProduit>> Store::produitVisite(const QString& labo, const QString& medecin, const QDate& date)
{
    return premiere(produitsOu("WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) AND Date = ? ORDER BY +Num LIMIT 1",
                               {labo, medecin, date.toString(Qt::ISODate)}));
}

Lu<std::optional<LigneProduit>> Store::produitNumero(qint64 num)
{
    const int avant = echecs_;
    std::optional<LigneProduit> r;
    Requete q(*this, "SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit WHERE Num = ?");
    q.lier(num);
    if (q.ligne())
        r = lireProduit(q);
    return lu(avant, std::move(r));
}

bool Store::majProduit(qint64 num, const LigneProduit& p)
{
    Requete q(*this, "UPDATE Produit SET Medecin = ?1, Labo = ?2, Delegue = ?3, Date = ?4, Produit = ?5, MedecinCle = fr_cle(?1), "
                     "LaboCle = fr_cle(?2), DelegueCle = fr_cle(?3) WHERE Num = ?6");
    q.lier(p.medecin).lier(p.labo).lier(p.delegue).lier(p.date.toString(Qt::ISODate)).lier(p.produit).lier(num);
    return q.executer();
}

bool Store::supprimerProduit(qint64 num)
{
    Requete q(*this, "DELETE FROM Produit WHERE Num = ?");
    return q.lier(num).executer();
}

Lu<std::vector<LigneProduit>> Store::produitsMedecin(const QString& medecin)
{
    return produitsOu("WHERE MedecinCle = fr_cle(?) ORDER BY +Num", {medecin});
}

namespace {
constexpr const char* kColonnesProduit = "SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit ";
} // namespace

Lu<std::vector<LigneProduit>> Store::produitsMedecinAvant(const QString& medecin, const QString& avant, int nombre,
                                                         QStringList* dates)
{
    // Newest first by the doctor's date index. A date that is not one (empty, NULL)
    // sorts last; within a day the order is the history's own (it sorts each day's
    // lines).
    static const QByteArray colonnes = kColonnesProduit;
    static const QByteArray tout = colonnes + "WHERE MedecinCle = fr_cle(?) ORDER BY Date DESC LIMIT ?";
    static const QByteArray suite = colonnes + "WHERE MedecinCle = fr_cle(?) AND Date < ? ORDER BY Date DESC LIMIT ?";
    // The end of the history: a date compared to avant leaves out the rows whose date
    // is NULL, which close it with those dated "".
    static const QByteArray nulles = colonnes + "WHERE MedecinCle = fr_cle(?) AND Date IS NULL ORDER BY +Num DESC";
    static const QByteArray jour = colonnes + "WHERE MedecinCle = fr_cle(?) AND Date = ? ORDER BY +Num DESC";
    static const QByteArray sansDate =
        colonnes + "WHERE MedecinCle = fr_cle(?) AND (Date IS NULL OR Date = '') ORDER BY +Num DESC";
    return produitsParJours(
        avant.isEmpty() ? tout.constData() : suite.constData(),
        [&](Requete& q) {
            q.lier(medecin);
            if (!avant.isEmpty())
                q.lier(avant);
            q.lier(qint64(nombre));
        },
        avant.isEmpty() ? nullptr : nulles.constData(), jour.constData(), sansDate.constData(), medecin, nombre, dates);
}

Lu<std::vector<LigneProduit>> Store::produitsMedecinApres(const QString& medecin, const std::optional<QString>& apres,
                                                         int nombre, QStringList* dates)
{
    // produitsMedecinAvant read the other way, on the same index: the rows without a
    // date first (NULL, then ""; one block, as they are one at the other's end), then
    // the dates, oldest first.
    static const QByteArray colonnes = kColonnesProduit;
    static const QByteArray tout = colonnes + "WHERE MedecinCle = fr_cle(?) ORDER BY Date ASC LIMIT ?";
    static const QByteArray suite = colonnes + "WHERE MedecinCle = fr_cle(?) AND Date > ? ORDER BY Date ASC LIMIT ?";
    static const QByteArray jour = colonnes + "WHERE MedecinCle = fr_cle(?) AND Date = ? ORDER BY +Num";
    static const QByteArray sansDate = colonnes + "WHERE MedecinCle = fr_cle(?) AND (Date IS NULL OR Date = '') ORDER BY +Num";
    return produitsParJours(
        apres ? suite.constData() : tout.constData(),
        [&](Requete& q) {
            q.lier(medecin);
            if (apres)
                q.lier(*apres);
            q.lier(qint64(nombre));
        },
        nullptr, jour.constData(), sansDate.constData(), medecin, nombre, dates);
}

Lu<std::vector<LigneProduit>> Store::produitsParJours(const char* sql, const std::function<void(Requete&)>& lier,
                                                     const char* finSql, const char* jourSql, const char* sansDateSql,
                                                     const QString& medecin, int nombre, QStringList* dates)
{
    const int echecsAvant = echecs_;
    // A failed read leaves no half-read dates behind.
    const auto resultat = [&](std::vector<LigneProduit> r) {
        auto l = lu(echecsAvant, std::move(r));
        if (!l.ok())
            dates->clear();
        return l;
    };
    std::vector<LigneProduit> r;
    dates->clear();
    QString dernier;
    int depuis = 0;
    {
        Requete q(*this, sql);
        lier(q);
        while (q.ligne()) {
            const QString d = q.texte(4);
            if (r.empty() || d != dernier)
                depuis = int(r.size());
            dernier = d;
            dates->append(d);
            r.push_back(lireProduit(q));
        }
    }
    if (int(r.size()) < nombre && finSql) {
        Requete q(*this, finSql);
        q.lier(medecin);
        while (q.ligne()) {
            dates->append(QString());
            r.push_back(lireProduit(q));
        }
        return resultat(std::move(r));
    }
    // The last day read, which the limit may cut, is read again whole.
    if (int(r.size()) < nombre || r.empty())
        return resultat(std::move(r));
    r.resize(std::size_t(depuis));
    dates->resize(depuis);
    Requete q(*this, dernier.isEmpty() ? sansDateSql : jourSql);
    q.lier(medecin);
    if (!dernier.isEmpty())
        q.lier(dernier);
    while (q.ligne()) {
        dates->append(dernier);
        r.push_back(lireProduit(q));
    }
    return resultat(std::move(r));
}

Lu<int> Store::compterProduitsMedecin(const QString& medecin)
{
    const int echecsAvant = echecs_;
    Requete q(*this, "SELECT count(*) FROM Produit WHERE MedecinCle = fr_cle(?)");
    q.lier(medecin);
    const int n = q.ligne() ? int(q.entier(0)) : 0;
    return lu(echecsAvant, n);
}

Lu<std::vector<LigneProduit>> Store::produitsDelegue(const QString& delegue, const QString& medecin)
{
    return produitsOu("WHERE DelegueCle = fr_cle(?) AND MedecinCle = fr_cle(?) ORDER BY +Num", {delegue, medecin});
}

Lu<std::vector<LigneProduit>> Store::produitsLabo(const QString& labo, const QString& medecin)
{
    return produitsOu("WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) ORDER BY +Num", {labo, medecin});
}

Lu<std::vector<LigneProduit>> Store::chercherProduits(const QString& texte, const QString& medecin)
{
    // The search runs on the doctor's date index, which holds the products; only the rows
    // found are read.
    if (!surServeur())
        return produitsOu("WHERE Num IN (SELECT Num FROM Produit WHERE MedecinCle = fr_cle(?) AND "
                          "fr_contient(Produit, ?)) ORDER BY Num",
                          {medecin, texte});
    // A server's index entry has a size limit: its search index holds the products up to a
    // length, and the few longer lists have an index of their own. The rows found are then
    // read by number (a hash join would read the whole table).
    static const QByteArray serveur =
        QStringLiteral("WHERE Num = ANY (ARRAY(SELECT Num FROM Produit WHERE MedecinCle = fr_cle(?1) AND "
                       "octet_length(Produit) <= %1 AND fr_contient(Produit, ?2) UNION ALL SELECT Num FROM Produit "
                       "WHERE MedecinCle = fr_cle(?1) AND octet_length(Produit) > %1 AND fr_contient(Produit, ?2))) "
                       "ORDER BY Num")
            .arg(kProduitIndexe)
            .toUtf8();
    return produitsOu(serveur.constData(), {medecin, texte});
}

Lu<std::vector<LigneProduit>> Store::produits()
{
    return produitsOu("ORDER BY Num", {});
}

} // namespace calvora
