#include "labs/SuiviLabos.h"

namespace calvora {

namespace {
// The columns the card shows, the name left out (a rename is told apart).
bool memeFiche(const LigneLabo& a, const LigneLabo& b)
{
    return a.nom == b.nom && a.tel == b.tel && a.telP == b.telP && a.email == b.email && a.adresse == b.adresse &&
           a.communeVM == b.communeVM && a.url == b.url && a.budget == b.budget && a.mdp == b.mdp &&
           a.laboratoire == b.laboratoire && a.libre1 == b.libre1 && a.libre2 == b.libre2 && a.libre3 == b.libre3;
}
} // namespace

ChangementsLabos comparerLabos(const QHash<qint64, LigneLabo>& tenus, const std::vector<LigneLabo>& lus,
                               bool fichesTenues)
{
    ChangementsLabos c;
    c.fichesInconnues = !fichesTenues;
    QHash<qint64, const LigneLabo*> vus;
    vus.reserve(qsizetype(lus.size()));
    for (const LigneLabo& l : lus) {
        vus.insert(l.num, &l);
        const auto avant = tenus.constFind(l.num);
        if (avant == tenus.cend()) {
            c.ajoutes.push_back(l);
            continue;
        }
        // The lists show names trimmed: blanks added around a name change nothing seen.
        if (avant->labo.trimmed() != l.labo.trimmed())
            c.renommes.emplace_back(*avant, l);
        if (!fichesTenues || !memeFiche(*avant, l))
            c.fichesChangees.emplace_back(*avant, l);
    }
    for (auto it = tenus.cbegin(); it != tenus.cend(); ++it)
        if (!vus.contains(it.key()))
            c.retires.push_back(it.value());
    // Removals in the order of the rows, as the store lists them.
    std::sort(c.retires.begin(), c.retires.end(), [](const LigneLabo& a, const LigneLabo& b) { return a.num < b.num; });
    return c;
}

void SuiviLabos::tenir(const std::vector<LigneLabo>& lus)
{
    tenus_.clear();
    tenus_.reserve(qsizetype(lus.size()));
    for (const LigneLabo& l : lus)
        tenus_.insert(l.num, l);
}

std::vector<LigneLabo> SuiviLabos::charger(Store& base)
{
    // The cards are read at the first look that reads the laboratories again: of
    // thousands of cards, the start shows none, and reading them is most of its fill.
    auto lus = base.nomsLabos();
    std::vector<LigneLabo> lignes = lus.ok() ? *std::move(lus) : std::vector<LigneLabo>();
    tenir(lignes);
    fichesTenues_ = false;
    return lignes;
}

bool SuiviLabos::relire(Store& base)
{
    auto lus = base.labos();
    if (!lus.ok())
        return false;
    const ChangementsLabos c = comparerLabos(tenus_, *lus, fichesTenues_);
    tenir(*lus);
    fichesTenues_ = true;
    if (c.vide())
        return true;
    // Removals first: a name freed by one row may be taken by another in the same look.
    for (const LigneLabo& l : c.retires)
        emit laboRetire(l);
    for (const auto& [avant, apres] : c.renommes)
        emit laboRenomme(apres.num, avant.labo.trimmed(), apres.labo.trimmed());
    for (const auto& [avant, apres] : c.fichesChangees)
        emit ficheChangee(avant, apres, !c.fichesInconnues);
    for (const LigneLabo& l : c.ajoutes)
        emit laboAjoute(l);
    return true;
}

} // namespace calvora
