#pragma once
// The lines of a long list (a doctor's history) read as they are scrolled to: the view
// asks for more when its end comes into sight (Qt's fetchMore), and the source gives
// the next lines. A list of any length costs what is on screen.
#include "pages/Contexte.h"
#include "store/Store.h"

#include <QAbstractListModel>
#include <QStringList>
#include <functional>
#include <memory>

namespace calvora {

class ModeleLignes : public QAbstractListModel {
    Q_OBJECT
public:
    // The next lines (at least parLot unless the list ends), and whether it ended.
    using Source = std::function<QStringList(int parLot, bool* fini)>;

    explicit ModeleLignes(QObject* parent = nullptr);

    // A new list, read when the view asks for its lines (shown, then scrolled to). A view
    // on screen gets its first lines with the new list (deSuite): it is laid out and
    // drawn once, never empty for a moment.
    void recharger(Source source, bool deSuite = false);
    // A list read whole already (a filter's few lines).
    void remplacer(const QStringList& lignes);
    void vider();
    // Each line's tooltip is its text (lines wider than the list are read there).
    void setInfobulles(bool oui) { infobulles_ = oui; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Every line left, read at once (the keyboard taking the list to its end).
    void lireTout();

    // Lines read per batch: two or three screens of the list.
    static constexpr int kParLot = 80;

private:
    QStringList lignes_;
    Source source_;
    bool fini_ = true;
    bool infobulles_ = false;
};

// The source of a list read from the store by a reader (suivantes(store, n), fini()),
// on the store in use at each read; each read reports its own failure, even when the
// user scrolls after the command that filled the list has ended.
template <typename Lecteur> ModeleLignes::Source sourceDuMagasin(Contexte& c, std::shared_ptr<Lecteur> lecteur)
{
    return [&c, lecteur](int nombre, bool* fini) {
        Lectures lectures(c);
        QStringList r;
        if (Store* base = c.base())
            r = lecteur->suivantes(*base, nombre);
        *fini = lecteur->fini() || !c.base() || lectures.echec();
        return r;
    };
}

} // namespace calvora
