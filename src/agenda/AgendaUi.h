#pragma once
// The agenda room of the main window: year box, month selectors and the month grid,
// the day rules and booking, the visit lists, the visit time and the month overview.
#include "agenda/Calendrier.h"

#include <QObject>
#include <QStringList>

namespace calvora {

class FrmLabo;

class AgendaUi : public QObject {
    Q_OBJECT
public:
    explicit AgendaUi(FrmLabo& f);

    // Startup steps 4 and 5.
    void preparerGrille();
    void remplirAnnees();

    void Choisir_Mois(int index);
    void Charger_Calendrier();
    void Charger_RV_Medecin();
    void Charger_RV_Labo();
    // Click of the year box.
    void changerAnnee();
    // A click on a row of the grid.
    void cliquerJour(int ligne);
    void basculerModeRV();          // CmdRV
    void enregistrerRV();           // CmdEnr
    bool Verifier_Passages();
    void supprimerRV(int ligne);    // double click on LstRV
    void choisirRVJour(int ligne);  // an entry of LstRVJour chosen
    void voirRV();                  // mnuVoirRV
    void quitterListe();            // CmdListeQuitte
    // Choisir_Medecin step 10.
    void medecinChange();
    // Choisir_Laboratoire step 5: the laboratory's line of today's visits.
    void selectionnerJourPourLabo(const QString& labo);

    int MoisCourant = 13;
    PlafondsJour plafonds{};
    QStringList JoursFeries;
    bool ModeListe = false;
    bool ReconstruireListe = false;
    QString HeureRV;
    // What the grid shows, as last drawn.
    Grille grille{};

private:
    bool modeRV() const;
    QString nomMoisCourant() const;
    void effacerGrille();
    FrmLabo& f_;
};

} // namespace calvora
