#pragma once
// The agenda room of the main window: year box, month selectors and the month grid,
// the day rules and booking, the visit lists, the visit time and the month overview.
#include "agenda/Calendrier.h"

#include <QObject>
#include <QStringList>
#include <optional>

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

    // What the agenda page shows: the month grid, the grid with the booking panel, or
    // the month overview list.
    enum class Mode { Agenda, Reservation, Apercu };
    Mode mode() const { return mode_; }
    // The month shown (0 to 11); none before one is chosen.
    std::optional<int> moisCourant() const { return mois_; }
    // Forgets the month shown (start, year change).
    void oublierMois() { mois_.reset(); }

    PlafondsJour plafonds{};
    QStringList JoursFeries;
    QString HeureRV;
    // What the grid shows, as last drawn.
    Grille grille{};

private:
    // The day chosen for booking, as its three stored texts.
    struct DateRV {
        QString jour, mois, an;
        QString texte() const { return jour + QLatin1Char('/') + mois + QLatin1Char('/') + an; }
    };
    // The chosen day, only while LblDateRV still shows it: every routine that clears the
    // label (another laboratory, Annuler, a deletion) thereby clears the choice.
    std::optional<DateRV> dateChoisie() const;
    void effacerDateRV();
    QString nomMoisCourant() const;
    Mode mode_ = Mode::Agenda;
    std::optional<int> mois_;
    // The overview is to be drawn again for another doctor or year, not closed.
    bool reconstruireListe_ = false;
    void effacerGrille();
    std::optional<DateRV> dateRV_;
    // The count of visits Verifier_Passages last read.
    int nombreVu_ = 0;
    FrmLabo& f_;
};

} // namespace calvora
