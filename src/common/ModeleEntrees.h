#pragma once
// The entries of a long list or drop-down box held as one model: their texts, and for
// each the number of the store row it stands for, when it has one (Qt::UserRole). A box
// of thousands of entries costs two arrays, not an object per entry, and is filled or
// emptied at once.
#include <QAbstractListModel>
#include <QStringList>
#include <vector>

namespace calvora {

class ModeleEntrees : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ModeleEntrees(QObject* parent = nullptr);

    // The entries replaced by these (nums: none, or one per entry).
    void remplacer(const QStringList& textes, const std::vector<qint64>& nums = {});
    const QStringList& textes() const { return textes_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& valeur, int role = Qt::EditRole) override;
    bool setItemData(const QModelIndex& index, const QMap<int, QVariant>& valeurs) override;
    QMap<int, QVariant> itemData(const QModelIndex& index) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int ligne, int nombre, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int ligne, int nombre, const QModelIndex& parent = QModelIndex()) override;

private:
    static constexpr qint64 kSansNum = -1;
    QStringList textes_;
    // kSansNum where an entry stands for no row.
    std::vector<qint64> nums_;
};

} // namespace calvora
