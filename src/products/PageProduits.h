#pragma once
// The "Produits présentés" page: the medication catalogue, the products of a visit and
// the chosen doctor's history of presented products with its filters.
#include "products/Produits.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListView;
class QListWidget;
class QPushButton;
class QToolButton;

namespace calvora {

struct Numerotees;
struct LaboratoiresTries;

class BoiteSimple;
class ModeleEntrees;
class Contexte;
class ModeleLignes;

class PageProduits : public QWidget {
    Q_OBJECT
public:
    PageProduits(Contexte& c, QWidget* parent = nullptr);

    // Startup: every laboratory and its representative into the boxes.
    void remplirLabos(const LaboratoiresTries& labos);
    // Startup: the workstation's choice that the laboratory list drives the history
    // filter (CboLh is for the user only while it does not).
    void appliquerOptionListe();

public slots:
    void Charger_Medicaments();
    // Another workstation changed the catalogue file: the boxes show it as it is now,
    // what the user typed or chose in them kept.
    void suivreCatalogue();
    // Another workstation saved or removed products: the doctor's whole history is read
    // again when its top is what is shown; a filtered list, or one read further down,
    // stays as it is.
    void suivreAutresPostes();
    // The saved products of the visit of labo (by default the laboratory box's),
    // the chosen doctor and the date picker's day.
    void Charger_Produits_Visite(const QString& labo = QString());
    void viderProduitsVisite();
    void Historique_Medecin();
    // A doctor chosen: the captions, his history, the filters cleared.
    void afficherMedecin(const QString& nom);
    // A laboratory chosen in the list: the entry box follows (its representative taken
    // from the card the command read), and saving is possible. Whether the products of
    // the visit were read for it.
    bool afficherLabo(const QString& nom, const Lu<std::optional<LigneLabo>>& fiche);
    // When the option says so, the history filter follows the list too.
    void suivreLabo(const QString& nom);
    // A visit of today chosen: today's date and its laboratory.
    void afficherVisiteDuJour(const QString& labo);
    // The tab was shown: the date is today's again.
    void revenirAujourdhui();
    // The day changed under the open window: the visit's date follows when it was the
    // day before's.
    void changerDeJour(const QDate& veille);
    // The boxes follow the store's laboratory rows by their number, here or on another
    // workstation changed: an entry renamed keeps its choice and the products being
    // entered for it; an entry removed goes, the boxes' other choices staying; a
    // representative renamed has his one entry replaced.
    void ajouterLabo(const calvora::LigneLabo& l);
    void renommerLabo(qint64 num, const QString& ancien, const QString& nouveau);
    void laboRetire(const calvora::LigneLabo& l);
    // The representative's name is known whether the rest of the card held was or not.
    void ficheChangee(const calvora::LigneLabo& avant, const calvora::LigneLabo& apres, bool avantConnu);

private:
    void ajouterMedicament();   // menu button 8
    void retirerMedicament();   // menu button 9
    void choisirLaboProduits(); // a laboratory selected in CboLs
    void choisirDelegue();      // a representative selected in CboDs
    void ajouterProduit();      // "====>"
    void retirerProduit();      // "<===="
    void enregistrerProduits(); // "Enregistrer"
    void filtrerParDelegue();
    void filtrerParLabo();
    void filtrerParMedicament();
    void basculerHistorique(); // CmdTH
    void cliquerChkL();
    void appliquerChkL();
    bool eventFilter(QObject* o, QEvent* e) override;
    void quandChoisie(QComboBox* boite, void (PageProduits::*action)());
    QString fichierMedicaments() const;
    void appliquerMarge(const QString& texte);
    void afficherHistorique(const QStringList& lignes);
    void filtrer(QComboBox* autre1, QComboBox* autre2, const Lu<std::vector<LigneProduit>>& lignes,
                 FormeHistorique forme);

    void rechargerCatalogue();
    // The boxes filled from Medoc.txt (empty without it); false when it cannot be read:
    // the boxes are left as they are and the user told, once for the same failure.
    bool remplirCatalogue();
    // The catalogue's entry chosen in the medication box, when it is listed.
    void choisirMedicament(const QString& entree);
    // The doctor's whole history, read as it is scrolled.
    void relireHistorique();
    // The history shown read again as it is: the whole history, or the filter chosen.
    void rafraichirHistorique();

    Contexte& c_;
    // The catalogue file as the boxes show it.
    EmpreinteFichier catalogueVu_;
    // The failure to read the catalogue last told the user; empty once it reads again.
    QString lectureSignalee_;
    // The representative box was entered by the user: a choice there is his.
    bool choixDelegue_ = false;
    // The card of the laboratory being chosen, read by the command that chooses it.
    const Lu<std::optional<LigneLabo>>* ficheDonnee_ = nullptr;
    // The visit whose products LstPr was filled from, and its row as read then. A save
    // writes over that visit only while the store still holds that row: another
    // workstation may have saved the same visit meanwhile.
    struct ProduitsLus {
        QString labo, medecin;
        QDate date;
        std::optional<LigneProduit> ligne;
    };
    std::optional<ProduitsLus> lus_;
    // What the history list shows: the doctor's whole history, or a filter's lines (or
    // nothing, once emptied by CmdTH); CmdTH's caption says which.
    bool historiqueComplet_ = true;
    // The laboratory chosen for the visit, deleted since (here or on another
    // workstation): its box lost it, and a save says why it cannot be made.
    QString laboSupprime_;

    QLabel* LblS = nullptr;
    QLabel* LblH = nullptr;
    QComboBox* CboLs = nullptr;
    QComboBox* CboDs = nullptr;
    QComboBox* CboLh = nullptr;
    QComboBox* CboDh = nullptr;
    BoiteSimple* CboPr = nullptr;
    QComboBox* CboPrPr = nullptr;
    QDateEdit* DTP = nullptr;
    QListWidget* LstPr = nullptr;
    // The entries of CboPrPr.
    ModeleEntrees* catalogueFiltre_ = nullptr;
    // Read as it is scrolled: a doctor's products history has thousands of lines.
    QListView* LstHistPr = nullptr;
    ModeleLignes* historique_ = nullptr;
    QPushButton* CmdAjoutePr = nullptr;
    QPushButton* CmdRetirePr = nullptr;
    QPushButton* CmdEnrPr = nullptr;
    QPushButton* CmdTH = nullptr;
    QCheckBox* ChkL = nullptr;
    // The catalogue's buttons, which the toolbar's numbering names menu_8 and menu_9.
    QToolButton* cmdAjouteMedicament_ = nullptr;
    QToolButton* cmdRetireMedicament_ = nullptr;
};

} // namespace calvora
