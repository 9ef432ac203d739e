/*
 * Keeps the entries' texts and their row numbers in two parallel arrays, and every method keeps
 * them the same length: remplacer pads or cuts the numbers to the texts' count, and insertRows and
 * removeRows change both at the same positions. data and setData read or write the text under the
 * display and edit roles and the number under Qt::UserRole, where kSansNum reads back as an
 * invalid QVariant. itemData and setItemData go through them one role at a time.
 */
#include "common/ModeleEntrees.h"

namespace calvora {

ModeleEntrees::ModeleEntrees(QObject* parent) : QAbstractListModel(parent) {}

void ModeleEntrees::remplacer(const QStringList& textes, const std::vector<qint64>& nums)
{
    beginResetModel();
    textes_ = textes;
    nums_ = nums;
    // Texts A, B, C with nums {7} give nums {7, -1, -1}; numbers past the texts are dropped, so a
    // row valid for textes_ is valid for nums_ too.
    nums_.resize(std::size_t(textes_.size()), kSansNum);
    endResetModel();
}

int ModeleEntrees::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(textes_.size());
}

QVariant ModeleEntrees::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= textes_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return textes_[index.row()];
    // The row check above covers nums_ as well, since both arrays have the same length.
    if (role == Qt::UserRole && nums_[std::size_t(index.row())] != kSansNum)
        return nums_[std::size_t(index.row())];
    return {};
}

bool ModeleEntrees::setData(const QModelIndex& index, const QVariant& valeur, int role)
{
    if (!index.isValid() || index.row() >= textes_.size())
        return false;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        textes_[index.row()] = valeur.toString();
    else if (role == Qt::UserRole)
        nums_[std::size_t(index.row())] = valeur.isValid() ? valeur.toLongLong() : kSansNum;
    else
        return false;
    emit dataChanged(index, index, {role});
    return true;
}

bool ModeleEntrees::setItemData(const QModelIndex& index, const QMap<int, QVariant>& valeurs)
{
    bool ok = !valeurs.isEmpty();
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it)
        ok = setData(index, it.value(), it.key()) && ok;
    return ok;
}

QMap<int, QVariant> ModeleEntrees::itemData(const QModelIndex& index) const
{
    QMap<int, QVariant> r;
    // Only roles that hold a value go in: an entry without a row number has no UserRole in the
    // map.
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::UserRole)})
        if (const QVariant v = data(index, role); v.isValid())
            r.insert(role, v);
    return r;
}

Qt::ItemFlags ModeleEntrees::flags(const QModelIndex& index) const
{
    // No ItemIsEditable: a view offers no editor for the entries.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

bool ModeleEntrees::insertRows(int ligne, int nombre, const QModelIndex& parent)
{
    // ligne may equal the count, to append: with 3 entries, ligne 3 and nombre 2 add rows 3 and 4.
    if (parent.isValid() || ligne < 0 || ligne > textes_.size() || nombre < 1)
        return false;
    beginInsertRows(parent, ligne, ligne + nombre - 1);
    for (int i = 0; i < nombre; ++i)
        textes_.insert(ligne, QString());
    nums_.insert(nums_.begin() + ligne, std::size_t(nombre), kSansNum);
    endInsertRows();
    return true;
}

bool ModeleEntrees::removeRows(int ligne, int nombre, const QModelIndex& parent)
{
    // With 5 entries, ligne 3 and nombre 2 remove rows 3 and 4; nombre 3 would pass the end and is
    // refused.
    if (parent.isValid() || ligne < 0 || nombre < 1 || ligne + nombre > textes_.size())
        return false;
    beginRemoveRows(parent, ligne, ligne + nombre - 1);
    textes_.remove(ligne, nombre);
    nums_.erase(nums_.begin() + ligne, nums_.begin() + ligne + nombre);
    endRemoveRows();
    return true;
}

} // namespace calvora
