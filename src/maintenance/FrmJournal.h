#pragma once
// FrmJournal: the journal of the changes to the book (Options > Journal des
// modifications…), newest first, filtered by day, doctor, laboratory or workstation; a
// change chosen is undone ("Annuler la modification"), as a change of its own. And the
// undo of this workstation's last change (Ctrl+Z in the main window).
#include "store/Store.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace calvora {

class Contexte;

// How many years the journal keeps when the practice has not said (the store's setting
// "journal_annees").
inline constexpr int kAnneesJournalParDefaut = 2;
inline const QString kReglageAnneesJournal = QStringLiteral("journal_annees");

// Undoes change m after asking (its line named), checking the book's rules for a visit
// put back; the outcome said in French. True when it was undone.
bool annulerModificationDemandee(Contexte& c, const Store::Modification& m, const QString& question);
// Ctrl+Z: this workstation's last change, undone after a question naming it.
void annulerDerniereModification(Contexte& c);
// The entries older than the practice keeps, forgotten (at the start; silent).
void entretenirJournal(Store& s);

class FrmJournal : public QDialog {
    Q_OBJECT
public:
    explicit FrmJournal(Contexte& c, QWidget* parent = nullptr);
    // Reads the journal again under the filters; false when the store could not be read.
    bool relire();
    void annulerChoisie();

private:
    Contexte& c_;
    QCheckBox* ChkJour = nullptr;
    QDateEdit* DtpJour = nullptr;
    QComboBox* CboMedecin = nullptr;
    QComboBox* CboLabo = nullptr;
    QComboBox* CboPoste = nullptr;
    QListWidget* LstJournal = nullptr;
    QLabel* LblEtat = nullptr;
    QPushButton* CmdAnnuler = nullptr;
    QPushButton* CmdFermer = nullptr;
    QSpinBox* SpnAnnees = nullptr;
};

} // namespace calvora
