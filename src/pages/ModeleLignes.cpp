#include "pages/ModeleLignes.h"

#include <QMetaObject>
#include <QScopedValueRollback>
#include <algorithm>

namespace calvora {

ModeleLignes::ModeleLignes(QObject* parent) : QAbstractListModel(parent) {}

void ModeleLignes::recharger(std::shared_ptr<Source> source, bool deSuite)
{
    // Unless the view is on screen, nothing is read yet: the view asks for lines when it
    // lays itself out, so a list on a page not shown costs nothing. The first lines are
    // read before the reset: a read that fails says so in a message, and the view must
    // not be drawn from a model in the middle of its reset.
    int lues = 0;
    QStringList premieres;
    if (deSuite && source)
        premieres = source->suivantes(kParLot, &lues);
    beginResetModel();
    source_ = std::move(source);
    luesHaut_ = lues;
    haut_ = premieres;
    basRenverse_.clear();
    entre_ = 0;
    parLaFin_ = false;
    demandeDe_ = demandeA_ = -1;
    endResetModel();
}

void ModeleLignes::remplacer(const QStringList& lignes)
{
    beginResetModel();
    source_ = nullptr;
    luesHaut_ = 0;
    haut_ = lignes;
    basRenverse_.clear();
    entre_ = 0;
    parLaFin_ = false;
    demandeDe_ = demandeA_ = -1;
    endResetModel();
}

void ModeleLignes::vider()
{
    remplacer({});
}

int ModeleLignes::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : premiereDuBas() + int(basRenverse_.size());
}

QVariant ModeleLignes::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && (role != Qt::ToolTipRole || !infobulles_)))
        return {};
    const int ligne = index.row();
    if (ligne < haut_.size())
        return haut_[ligne];
    const int bas = ligne - premiereDuBas();
    if (bas >= 0)
        return bas < basRenverse_.size() ? QVariant(basRenverse_[basRenverse_.size() - 1 - bas]) : QVariant();
    // A row not read yet: shown empty, and read once the view is drawn (a view that
    // reads its rows as it scrolls, ListeLongue, has them read before).
    if (demandeDe_ < 0) {
        demandeDe_ = demandeA_ = ligne;
        auto* moi = const_cast<ModeleLignes*>(this);
        QMetaObject::invokeMethod(
            moi,
            [moi] {
                const int de = moi->demandeDe_, a = moi->demandeA_;
                moi->demandeDe_ = moi->demandeA_ = -1;
                if (de >= 0)
                    moi->lireLignes(de, a);
            },
            Qt::QueuedConnection);
    } else {
        demandeDe_ = std::min(demandeDe_, ligne);
        demandeA_ = std::max(demandeA_, ligne);
    }
    return {};
}

bool ModeleLignes::canFetchMore(const QModelIndex& parent) const
{
    // Once read from its end, the list has all its rows: those between are read as
    // they are shown.
    return !parent.isValid() && source_ && !parLaFin_ && !source_->fini();
}

void ModeleLignes::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    int lues = 0;
    const QStringList suite = source_->suivantes(kParLot, &lues);
    luesHaut_ += lues;
    if (suite.isEmpty())
        return;
    beginInsertRows({}, int(haut_.size()), int(haut_.size() + suite.size() - 1));
    haut_ << suite;
    endInsertRows();
}

void ModeleLignes::lireLaFin()
{
    if (!canFetchMore({}))
        return;
    // Counted first: the lines read from the end are then the count's last rows, and
    // the rows between are the count's less those read from either end.
    const std::optional<int> total = source_->compter();
    if (!total)
        return;
    int lues = 0;
    const QStringList fin = source_->precedentes(kParLot, &lues);
    // A read that failed leaves the list as it was; the failure is said.
    if (source_->fini() && !source_->complete())
        return;
    const int entre = source_->fini() ? 0 : std::max(0, *total - luesHaut_ - lues);
    const int ajout = entre + int(fin.size());
    if (ajout > 0)
        beginInsertRows({}, int(haut_.size()), int(haut_.size()) + ajout - 1);
    parLaFin_ = true;
    entre_ = entre;
    basRenverse_.reserve(fin.size());
    for (auto it = fin.crbegin(); it != fin.crend(); ++it)
        basRenverse_ << *it;
    if (ajout > 0)
        endInsertRows();
}

void ModeleLignes::lireLignes(int premiere, int derniere)
{
    // A view told of the rows read may ask again before they are all in place.
    if (!parLaFin_ || !source_ || enLecture_)
        return;
    const QScopedValueRollback<bool> garde(enLecture_, true);
    // Each read goes a batch further than asked: the next lines scrolled to are there.
    while (!source_->fini()) {
        const int debut = int(haut_.size()), fin = premiereDuBas();
        int lues = 0;
        if (entre_ == 0) {
            // More rows than counted (another workstation's visits), none left between:
            // read when the place where the two parts meet is shown.
            if (premiere > debut || derniere < debut - 1)
                return;
            const QStringList l = source_->suivantes(kParLot, &lues);
            poserEnHaut(l, lues);
            return;
        }
        const int de = std::max(premiere, debut), a = std::min(derniere, fin - 1);
        if (de > a)
            return;
        if (de - debut <= fin - 1 - a) {
            const QStringList l = source_->suivantes(a - debut + 1 + kParLot, &lues);
            poserEnHaut(l, lues);
        } else {
            const QStringList l = source_->precedentes(fin - de + kParLot, &lues);
            poserEnBas(l, lues);
        }
        if (lues == 0)
            return;
    }
}

void ModeleLignes::poserEnHaut(const QStringList& lignes, int lues)
{
    const int debut = int(haut_.size());
    const int prises = std::min(lues, entre_);
    const int m = int(lignes.size());
    // Rows that gave no line go; lines more than the rows counted (rows written since
    // the count) come in.
    if (m < prises) {
        beginRemoveRows({}, debut + m, debut + prises - 1);
        entre_ -= prises - m;
        endRemoveRows();
    } else if (m > prises) {
        beginInsertRows({}, debut + prises, debut + m - 1);
        entre_ += m - prises;
        endInsertRows();
    }
    haut_ << lignes;
    entre_ -= m;
    if (m > 0)
        emit dataChanged(index(debut), index(debut + m - 1));
    fermerSiComplete();
}

void ModeleLignes::poserEnBas(const QStringList& lignes, int lues)
{
    const int fin = premiereDuBas();
    const int prises = std::min(lues, entre_);
    const int m = int(lignes.size());
    if (m < prises) {
        beginRemoveRows({}, fin - prises, fin - m - 1);
        entre_ -= prises - m;
        endRemoveRows();
    } else if (m > prises) {
        beginInsertRows({}, fin - prises, fin - 2 * prises + m - 1);
        entre_ += m - prises;
        endInsertRows();
    }
    for (auto it = lignes.crbegin(); it != lignes.crend(); ++it)
        basRenverse_ << *it;
    entre_ -= m;
    if (m > 0)
        emit dataChanged(index(premiereDuBas()), index(premiereDuBas() + m - 1));
    fermerSiComplete();
}

void ModeleLignes::fermerSiComplete()
{
    if (entre_ == 0 || !source_->complete())
        return;
    beginRemoveRows({}, int(haut_.size()), premiereDuBas() - 1);
    entre_ = 0;
    endRemoveRows();
}

} // namespace calvora
