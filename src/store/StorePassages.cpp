// The yearly allowances of a laboratory with each doctor (the Passage table).
#include "store/StoreInterne.h"

namespace calvora {

// Goes through ecrireLabo with a null name: the card must still exist, but a rename is not
// refused. Doctors that inscrit rejects are skipped and listed in partis. The others get valeur in
// all their allowance rows under the card's key.
Ecriture Store::accorderPassages(qint64 numLabo, const QStringList& medecins, const QString& valeur,
                                 const std::function<bool(const QString&)>& inscrit, QStringList* partis)
{
    if (partis)
        partis->clear();
    return ecrireLabo(numLabo, QString(), [&](const LigneLabo& l) {
        for (const QString& m : medecins) {
            if (inscrit && !inscrit(m)) {
                if (partis)
                    *partis << m;
                continue;
            }
            Requete maj(*this, "UPDATE Passage SET Passage = ? WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?)");
            if (!maj.lier(valeur).lier(l.labo).lier(m).executer())
                return false;
            // No row changed means this pair has no allowance yet. One is inserted with the
            // laboratory's current name.
            if (changements_ == 0) {
                Requete ins(*this, "INSERT INTO Passage (Labo, Medecin, Passage, LaboCle, MedecinCle) "
                                      "VALUES (?1, ?2, ?3, fr_cle(?1), fr_cle(?2))");
                if (!ins.lier(l.labo).lier(m).lier(valeur).executer())
                    return false;
            }
        }
        return true;
    });
}

// An empty list returns true without opening a transaction. Each pair is inserted only if missing,
// with no Passage value given.
bool Store::ajouterPassages(const std::vector<std::pair<QString, QString>>& paires)
{
    if (paires.empty())
        return true;
    return transaction([&] {
        for (const auto& [labo, medecin] : paires) {
            // A pair that has its row already (the doctor's allowance set meanwhile on
            // another workstation) keeps it: one row per pair.
            Requete q(*this, "INSERT INTO Passage (Labo, Medecin, LaboCle, MedecinCle) "
                             "SELECT ?1, ?2, fr_cle(?1), fr_cle(?2) WHERE NOT EXISTS (SELECT 1 FROM Passage "
                             "WHERE LaboCle = fr_cle(?1) AND MedecinCle = fr_cle(?2))");
            if (!q.lier(labo).lier(medecin).executer())
                return false;
        }
        return true;
    });
}

// When a pair has several rows, the lowest Num wins.
Lu<std::optional<LignePassage>> Store::passage(const QString& labo, const QString& medecin)
{
    const int avant = echecs_;
    Requete q(*this, "SELECT Num, Labo, Medecin, Passage FROM Passage WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) "
                     "ORDER BY +Num LIMIT 1");
    q.lier(labo).lier(medecin);
    std::optional<LignePassage> r;
    if (q.ligne())
        r = LignePassage{q.entier(0), q.texte(1), q.texte(2), q.texte(3)};
    return lu(avant, std::move(r));
}

// Updates by number alone, outside any transaction, with no check on the card.
bool Store::fixerPassage(qint64 num, const QString& valeur)
{
    Requete q(*this, "UPDATE Passage SET Passage = ? WHERE Num = ?");
    return q.lier(valeur).lier(num).executer();
}

// Every allowance row, in Num order.
Lu<std::vector<LignePassage>> Store::passages()
{
    const int avant = echecs_;
    std::vector<LignePassage> r;
    Requete q(*this, "SELECT Num, Labo, Medecin, Passage FROM Passage ORDER BY Num");
    while (q.ligne())
        r.push_back({q.entier(0), q.texte(1), q.texte(2), q.texte(3)});
    return lu(avant, std::move(r));
}

} // namespace calvora
