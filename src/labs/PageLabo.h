#pragma once
// The "Laboratoire" page: the chosen laboratory's card (its representative, its
// addresses and notes, written back as they are edited), the desktop hand-off of its
// site and mail addresses, its yearly allowance for the chosen doctor, and its visits
// with that doctor.
#include "store/Store.h"

#include <QWidget>
#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace calvora {

struct EntreeVisite;

class Contexte;
class ListeChoix;

class PageLabo : public QWidget {
    Q_OBJECT
public:
    PageLabo(Contexte& c, QWidget* parent = nullptr);

    // The allowance label as shown ("" before any laboratory was chosen).
    QString passageAffiche() const;

public slots:
    // A laboratory chosen: its notes caption, then (afficherFiche) its card read from
    // the store, after the card's pending edits are written.
    void afficherLabo(const QString& nom, bool medecinChoisi);
    void requeteFiche();
    // The card as the command read it, once the pending edits were written (ecrireFiche):
    // a card that could not be read shows empty.
    void montrerFiche(const Lu<std::optional<LigneLabo>>& fiche);
    // Runs the allowance query for the chosen laboratory and doctor into LblPass.
    void lirePassage();
    // A blank allowance reads "0".
    void completerPassage();
    // A doctor chosen: whose visits and allowance the page shows.
    void afficherMedecin(const QString& ligne, bool laboChoisi);
    void medecinRetire();
    // Writes the card's edits to its row (only what changed).
    void ecrireFiche();
    void Charger_RV_Labo();
    // Another workstation changed the store: the allowance is read again, and the list
    // follows when its lines changed, its chosen line kept.
    void suivreAutresPostes();
    // The representative's name box, to type in (a laboratory just added).
    void saisirDelegue();
    // The allowance button, to set it (a laboratory refused on a day click).
    void montrerPassages();
    // The store's laboratory rows changed (here or on another workstation): the card
    // follows its row by its number. Renamed, it keeps what is being typed and writes
    // it to that row; removed, it closes; its columns changed, the boxes show them,
    // except one the user is typing in.
    void laboRenomme(qint64 num, const QString& ancien, const QString& nouveau);
    void laboRetire(const calvora::LigneLabo& l);
    void ficheChangee(const calvora::LigneLabo& avant, const calvora::LigneLabo& apres, bool avantConnu);
    void Fixer_Passages();
    void Ecrire_Au_Laboratoire();
    void Ouvrir_Site_Laboratoire();

signals:
    // A visit was deleted from the list.
    void visitesChangees();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The laboratory's visits for the doctor, one line each with its row's number.
    void afficherRV(const std::vector<EntreeVisite>& entrees);
    void afficherFiche(const std::optional<LigneLabo>& l);
    void quitterBoite(QObject* o);
    // Whether the user is typing in box i: it has the focus, or shows what he typed.
    bool saisieEnCours(int i) const;
    void copierIdentifiant(int index);
    void supprimerRV(int ligne); // double click on LstRV
    static constexpr int kNombreBoites = 10;
    QString texteBoite(int i) const;

    Contexte& c_;
    std::optional<LigneLabo> fiche_;
    // The row whose name the notes' caption shows.
    std::optional<qint64> numLegende_;
    std::array<QString, kNombreBoites> affiche_;

    QLabel* LBlLabo = nullptr;
    std::array<QLineEdit*, 5> TextVM{};
    std::array<QLineEdit*, 3> TxtTel{}; // indexes 1 and 2
    QPlainTextEdit* TxtCommune = nullptr;
    QPlainTextEdit* Text4 = nullptr;
    QPlainTextEdit* Text5 = nullptr;
    QLabel* LblLaboratoire = nullptr;
    QLabel* LblPass = nullptr;
    // Whose allowance LblPass shows.
    QLabel* LblPassMed = nullptr;
    QToolButton* CmdPassage = nullptr;
    QToolButton* CmdVoirMdp = nullptr;
    QLabel* LblMedRV = nullptr;
    ListeChoix* LstRV = nullptr;
    // The site and mail buttons, which the toolbar's numbering names menu_6 and menu_7.
    QToolButton* cmdSite_ = nullptr;
    QToolButton* cmdCourriel_ = nullptr;
};

} // namespace calvora
