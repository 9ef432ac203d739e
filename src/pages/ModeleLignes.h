#pragma once
// The lines of a long list (a doctor's history) read as they are scrolled to: the view
// asks for more when its end comes into sight (Qt's fetchMore), and the source gives
// the next lines. A list of any length costs what is on screen.
//
// The keyboard's End takes the list to its last line without reading the others: the
// source counts the list's rows, and gives its last lines read from the end upwards.
// The list then holds the lines read from the top, the rows between, empty until they
// are read, and the lines read from the end; the rows between are read as they come
// into sight, from the nearer part, until the two parts meet.
#include "pages/Contexte.h"
#include "store/Store.h"

#include <QAbstractListModel>
#include <QStringList>
#include <memory>
#include <optional>

namespace calvora {

class ModeleLignes : public QAbstractListModel {
    Q_OBJECT
public:
    // Where the lines come from. A line is made of one row, or of none (a row whose
    // date is not a day): *lues says how many rows the lines given took.
    class Source {
    public:
        virtual ~Source() = default;
        // The next lines from the top: at least nombre unless none are left.
        virtual QStringList suivantes(int nombre, int* lues) = 0;
        // The lines just above those read from the end (the last ones at the first
        // call), in the list's order: at least nombre unless none are left.
        virtual QStringList precedentes(int nombre, int* lues) = 0;
        // The rows the whole list is made of; nothing when they could not be counted.
        virtual std::optional<int> compter() = 0;
        // Nothing more to read: every line was given, or a read failed.
        virtual bool fini() const = 0;
        // Every line was given.
        virtual bool complete() const = 0;
    };

    explicit ModeleLignes(QObject* parent = nullptr);

    // A new list, read when the view asks for its lines (shown, then scrolled to). A view
    // on screen gets its first lines with the new list (deSuite): it is laid out and
    // drawn once, never empty for a moment.
    void recharger(std::shared_ptr<Source> source, bool deSuite = false);
    // A list read whole already (a filter's few lines).
    void remplacer(const QStringList& lignes);
    void vider();
    // Each line's tooltip is its text (lines wider than the list are read there).
    void setInfobulles(bool oui) { infobulles_ = oui; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // A list view lays out every row again at each batch added, asking for each row's
    // index twice: made here without the base's checks through rowCount.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override
    {
        return row >= 0 && column == 0 && !parent.isValid() && row < premiereDuBas() + int(basRenverse_.size())
                   ? createIndex(row, 0)
                   : QModelIndex();
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // The list's last lines, read from its end, the rows above them counted (the
    // keyboard taking the list to its end).
    void lireLaFin();
    // The rows premiere to derniere read, those of them not read yet (a view showing
    // them).
    void lireLignes(int premiere, int derniere);

    // Lines read per batch: two or three screens of the list.
    static constexpr int kParLot = 80;

private:
    // Lines read from the top (or the end): they take the first (last) rows between.
    void poserEnHaut(const QStringList& lignes, int lues);
    void poserEnBas(const QStringList& lignes, int lues);
    // The two parts met: the rows left between (the list shorter than counted) go.
    void fermerSiComplete();
    int premiereDuBas() const { return int(haut_.size()) + entre_; }

    std::shared_ptr<Source> source_;
    QStringList haut_;
    // The lines read from the end, the last first.
    QStringList basRenverse_;
    // The rows the lines read from the top took.
    int luesHaut_ = 0;
    // The rows between the two parts, not read yet.
    int entre_ = 0;
    // The list was read from its end.
    bool parLaFin_ = false;
    bool enLecture_ = false;
    // The rows between that views asked for, read once the view is drawn.
    mutable int demandeDe_ = -1, demandeA_ = -1;
    bool infobulles_ = false;
};

// The source of a list read from the store by a reader (suivantes, precedentes,
// compter, lues, fini), on the store in use at each read; each read reports its own
// failure, even when the user scrolls after the command that filled the list has
// ended, and a read that failed ends the list's reading.
template <typename Lecteur> class SourceDuMagasin : public ModeleLignes::Source {
public:
    SourceDuMagasin(Contexte& c, std::shared_ptr<Lecteur> lecteur) : c_(c), lecteur_(std::move(lecteur)) {}
    QStringList suivantes(int nombre, int* lues) override { return lire(&Lecteur::suivantes, nombre, lues); }
    QStringList precedentes(int nombre, int* lues) override { return lire(&Lecteur::precedentes, nombre, lues); }
    std::optional<int> compter() override
    {
        Lectures lectures(c_);
        if (Store* base = c_.base()) {
            const auto n = lecteur_->compter(*base);
            if (n.ok() && !lectures.echec())
                return *n;
        }
        echec_ = true;
        return std::nullopt;
    }
    bool fini() const override { return echec_ || lecteur_->fini(); }
    bool complete() const override { return !echec_ && lecteur_->fini(); }

private:
    QStringList lire(QStringList (Lecteur::*f)(Store&, int), int nombre, int* lues)
    {
        Lectures lectures(c_);
        QStringList r;
        const int avant = lecteur_->lues();
        if (Store* base = c_.base())
            r = (lecteur_.get()->*f)(*base, nombre);
        *lues = lecteur_->lues() - avant;
        echec_ = echec_ || !c_.base() || lectures.echec();
        return r;
    }
    Contexte& c_;
    std::shared_ptr<Lecteur> lecteur_;
    bool echec_ = false;
};

template <typename Lecteur> std::shared_ptr<ModeleLignes::Source> sourceDuMagasin(Contexte& c, std::shared_ptr<Lecteur> lecteur)
{
    return std::make_shared<SourceDuMagasin<Lecteur>>(c, std::move(lecteur));
}

} // namespace calvora
