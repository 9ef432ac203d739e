// The doctors as the visits and allowances name them.
#include "store/StoreInterne.h"

#include <QSet>
#include <algorithm>

namespace calvora {

// UNION removes exact duplicates only. After that, names are trimmed, empty ones dropped, and
// duplicates by plier dropped, keeping the first spelling met. "Dupont " and "Dupont" give one
// entry. The list is sorted by plier.
Lu<QStringList> Store::medecinsNommes()
{
    const int avant = echecs_;
    QStringList r;
    QSet<QString> vus;
    Requete q(*this, "SELECT Medecin FROM Visite UNION SELECT Medecin FROM Passage");
    while (q.ligne()) {
        const QString m = q.texte(0).trimmed();
        if (!m.isEmpty() && !vus.contains(plier(m))) {
            vus.insert(plier(m));
            r << m;
        }
    }
    std::sort(r.begin(), r.end(), [](const QString& a, const QString& b) { return plier(a) < plier(b); });
    return lu(avant, std::move(r));
}

// Visits and allowances go in one transaction, so a failure leaves neither table changed.
bool Store::supprimerMedecin(const QString& medecin)
{
    return transaction([&] {
        for (const char* sql : {"DELETE FROM Visite WHERE MedecinCle = fr_cle(?)", "DELETE FROM Passage WHERE MedecinCle = fr_cle(?)"}) {
            Requete q(*this, sql);
            if (!q.lier(medecin).executer())
                return false;
        }
        return true;
    });
}

} // namespace calvora
