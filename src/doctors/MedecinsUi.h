#pragma once
// The doctors room of the main window: the list LstMed, adding, choosing, deleting a
// doctor, and the doctor selected at launch.
#include <QObject>

namespace calvora {

class FrmLabo;

class MedecinsUi : public QObject {
    Q_OBJECT
public:
    explicit MedecinsUi(FrmLabo& f);

    void Charger_Medecins();
    void Choisir_Medecin();
    void Ajouter_Medecin();
    void Supprimer_Medecin();
    void choisirMedecinDemarrage(); // menu "Sélectionner un Médecin à l'ouverture..."
    void Fixer_Maximum_Jours();     // menu "Nombre maximum de labos reçus par jour"
    void ouvrirAbsences();          // menu "Jours sans RV pour congés, absence..."

    // While set, the next doctor chosen is offered as the launch doctor.
    bool ChoixMedecinDemarrage = false;

private:
    // Fills LstMed from Medecin.ini; false when the file does not exist.
    bool remplirListe();
    FrmLabo& f_;
};

} // namespace calvora
