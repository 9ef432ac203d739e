#include "pages/ModeleLignes.h"

#include <limits>

namespace calvora {

ModeleLignes::ModeleLignes(QObject* parent) : QAbstractListModel(parent) {}

void ModeleLignes::recharger(Source source, bool deSuite)
{
    // Unless the view is on screen, nothing is read yet: the view asks for lines when it
    // lays itself out, so a list on a page not shown costs nothing. The first lines are
    // read before the reset: a read that fails says so in a message, and the view must
    // not be drawn from a model in the middle of its reset.
    bool fini = false;
    QStringList premieres;
    if (deSuite && source)
        premieres = source(kParLot, &fini);
    beginResetModel();
    source_ = std::move(source);
    fini_ = fini;
    lignes_ = premieres;
    endResetModel();
}

void ModeleLignes::remplacer(const QStringList& lignes)
{
    beginResetModel();
    source_ = nullptr;
    fini_ = true;
    lignes_ = lignes;
    endResetModel();
}

void ModeleLignes::vider()
{
    remplacer({});
}

int ModeleLignes::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(lignes_.size());
}

QVariant ModeleLignes::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= lignes_.size())
        return {};
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && infobulles_))
        return lignes_[index.row()];
    return {};
}

bool ModeleLignes::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !fini_ && source_;
}

void ModeleLignes::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const QStringList suite = source_(kParLot, &fini_);
    if (suite.isEmpty())
        return;
    beginInsertRows({}, int(lignes_.size()), int(lignes_.size() + suite.size() - 1));
    lignes_ << suite;
    endInsertRows();
}

void ModeleLignes::lireTout()
{
    // One read for the rest: a batch at a time, 5,000 past visits would take 62 reads.
    while (canFetchMore({})) {
        const QStringList suite = source_(std::numeric_limits<int>::max(), &fini_);
        if (suite.isEmpty())
            return;
        beginInsertRows({}, int(lignes_.size()), int(lignes_.size() + suite.size() - 1));
        lignes_ << suite;
        endInsertRows();
    }
}

} // namespace calvora
