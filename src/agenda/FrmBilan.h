#pragma once
// FrmBilan: the year at a glance (Options > Bilan de l'année…). A year and a doctor (or
// every doctor) chosen, the laboratories' lines in a table and the visits by month in a
// bar chart, both read again at each choice; printed (or saved as a PDF) from the print
// preview, and exported for a spreadsheet.
#include "agenda/Bilan.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;

class QChart;
class QChartView;

namespace calvora {

class Contexte;

// The lines as the table shows them: no item per cell, the lines themselves.
class ModeleBilan : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void remplacer(std::vector<LigneBilan> lignes);
    const std::vector<LigneBilan>& lignes() const { return lignes_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<LigneBilan> lignes_;
};

// The chart of the visits by month: one bar per month, January first.
QChart* nouveauGraphiqueMois(const std::array<int, 12>& visites);

class FrmBilan : public QDialog {
    Q_OBJECT
public:
    explicit FrmBilan(Contexte& c, QWidget* parent = nullptr);

    // Reads the year and doctor chosen again; false (the failure said, and the table and
    // chart emptied with a line saying so) when the store could not be read.
    bool relire();
    void imprimer();
    void exporter();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int annee() const;
    // The doctor chosen; empty for every doctor.
    QString medecin() const;
    // The chart of mois_ in place of the one shown.
    void montrerGraphique();
    // The columns of numbers as wide as their widest text, measured once per year read.
    void ajusterColonnes();

    Contexte& c_;
    QComboBox* CboAnnee = nullptr;
    QComboBox* CboMedecin = nullptr;
    QLabel* LblEtat = nullptr;
    QTableView* TblBilan = nullptr;
    QChartView* GraphiqueMois = nullptr;
    QPushButton* CmdImprimer = nullptr;
    QPushButton* CmdExporter = nullptr;
    QPushButton* CmdFermer = nullptr;
    QSplitter* partage_ = nullptr;
    ModeleBilan modele_;
    std::array<int, 12> mois_{};
    // What is shown was read whole (nothing is printed or exported otherwise).
    bool lu_ = false;
    QDate jour_;
};

} // namespace calvora
