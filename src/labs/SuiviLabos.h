#pragma once
// The laboratories as this window holds them, known by their row number, and what
// changed in the store since the last look, told as changes of rows: this row renamed,
// this row's card changed, this row added or removed. A rename is never a removal
// followed by an addition, so what a view keeps of a row (the card being typed, the
// products being entered, the choice in a list) stays with it.
//
// Every change reaches the views the same way: a write made on this workstation, once
// written, and another workstation's, once the store says it wrote, both end in
// relire(), which compares the rows read with the rows held.
#include "store/Store.h"

#include <QHash>
#include <QObject>
#include <vector>

namespace calvora {

// What tells one reading of the laboratories from the next. Pure: a plain comparison
// of the rows held with the rows read, by their number.
struct ChangementsLabos {
    std::vector<LigneLabo> ajoutes;
    // The row as held, then as read, for each row renamed; a row whose card changed too
    // is in both lists.
    std::vector<std::pair<LigneLabo, LigneLabo>> renommes;
    std::vector<std::pair<LigneLabo, LigneLabo>> fichesChangees;
    // The cards held were not known (only the names were): every row held and read is
    // in fichesChangees, its card as held left empty.
    bool fichesInconnues = false;
    std::vector<LigneLabo> retires;
    bool vide() const { return ajoutes.empty() && renommes.empty() && fichesChangees.empty() && retires.empty(); }
};
// fichesTenues false: the rows held have their names only.
ChangementsLabos comparerLabos(const QHash<qint64, LigneLabo>& tenus, const std::vector<LigneLabo>& lus,
                               bool fichesTenues = true);

class SuiviLabos : public QObject {
    Q_OBJECT
public:
    // The rows as the store holds them now, their names only (what the lists show: the
    // start reads no card), held and returned, nothing told: the start fills the views
    // from them. None when the read failed (the caller's Lectures says so); the next
    // look that reads them tells each as added.
    std::vector<LigneLabo> charger(Store& base);
    // Reads the laboratories again and tells what changed since the last reading. A
    // read that failed changes nothing held and tells nothing: a row that could not be
    // read is not a row removed. False then.
    bool relire(Store& base);

signals:
    void laboAjoute(const calvora::LigneLabo& l);
    void laboRenomme(qint64 num, const QString& ancien, const QString& nouveau);
    // The card's columns other than the name, as held before and as read now. Before
    // the first reading of the cards, what was held is not known (avantConnu false: its
    // columns are empty but the representative's name): the card may have changed.
    void ficheChangee(const calvora::LigneLabo& avant, const calvora::LigneLabo& apres, bool avantConnu);
    void laboRetire(const calvora::LigneLabo& l);

private:
    void tenir(const std::vector<LigneLabo>& lus);
    QHash<qint64, LigneLabo> tenus_;
    bool fichesTenues_ = true;
};

} // namespace calvora
