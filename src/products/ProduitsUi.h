#pragma once
// The presented-products room of the main window: the medication catalogue, the
// products of a visit and the doctor's history of presented products.
#include "products/Produits.h"

#include <QObject>

class QComboBox;

namespace calvora {

class FrmLabo;

class ProduitsUi : public QObject {
    Q_OBJECT
public:
    explicit ProduitsUi(FrmLabo& f);

    void Charger_Medicaments();
    void ajouterMedicament();  // menu button 8
    void retirerMedicament();  // menu button 9
    // The saved products of the visit of labo (by default the laboratory box's),
    // the selected doctor and the date picker's day.
    void Charger_Produits_Visite(const QString& labo = QString());
    void choisirLaboProduits();  // a laboratory selected in CboLs
    void choisirDelegue();       // a representative selected in CboDs
    void ajouterProduit();       // "====>"
    void retirerProduit();       // "<===="
    void enregistrerProduits();  // "Enregistrer"

    void Historique_Medecin();
    void filtrerParDelegue();
    void filtrerParLabo();
    void filtrerParMedicament();
    void basculerHistorique();    // CmdTH
    void basculerOptionProduits(); // menu "Gèrer les produits présentés"
    void cliquerChkL();
    // CboLh is for the user only while the main list does not drive it.
    void appliquerChkL();

    bool ChoixDelegue = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void quandChoisie(QComboBox* boite, void (ProduitsUi::*action)());
    QString fichierMedicaments() const;
    void appliquerMarge(const QString& texte);
    void afficherHistorique(const QStringList& lignes);
    void filtrer(QComboBox* autre1, QComboBox* autre2, const std::vector<LigneProduit>& lignes, FormeHistorique forme);
    FrmLabo& f_;
};

} // namespace calvora
