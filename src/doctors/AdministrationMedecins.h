#pragma once
// Adding and deleting doctors, the doctor selected at launch, the doctors' absences
// and their maximum of representatives per weekday: the questions, the store's rows
// and the doctors' files, then what changed, announced for the lists and pages.
#include <QObject>

namespace calvora {

class Contexte;

class AdministrationMedecins : public QObject {
    Q_OBJECT
public:
    explicit AdministrationMedecins(Contexte& c);

    // Once after the launch-doctor menu was chosen, the doctor chosen (at ligne in the
    // list) is offered as the launch doctor.
    void proposerMedecinDemarrage(const QString& nom, int ligne);
    void oublierMedecinDemarrage() { choixMedecinDemarrage_ = false; }

public slots:
    void Ajouter_Medecin();
    void Supprimer_Medecin();
    void choisirMedecinDemarrage(); // menu "Sélectionner un Médecin à l'ouverture..."
    void Fixer_Maximum_Jours();     // menu "Nombre maximum de labos reçus par jour"
    void ouvrirAbsences();          // menu "Jours sans RV pour congés, absence..."

signals:
    void medecinAjoute(const QString& nom);
    void medecinSupprime(const QString& nom);
    // A doctor's absences or caps changed: his month is to be drawn again.
    void calendrierAChanger();

private:
    Contexte& c_;
    bool choixMedecinDemarrage_ = false;
};

} // namespace calvora
