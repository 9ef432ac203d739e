#pragma once
// The "Agenda" page: the year box, the month selectors and the month grid, the day
// rules and booking, and the month overview.
#include "agenda/Calendrier.h"
#include "common/FichierTexte.h"

#include <QDate>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace calvora {

class Contexte;
class EtiquetteCliquable;

class PageAgenda : public QWidget {
    Q_OBJECT
public:
    PageAgenda(Contexte& c, QWidget* parent = nullptr);

    // What the page shows: the month grid, the grid with the booking panel, or the
    // month overview list.
    enum class Mode { Agenda, Reservation, Apercu };
    Mode mode() const { return mode_; }
    // The month shown (0 to 11); none before one is chosen.
    std::optional<int> moisCourant() const { return mois_; }
    // The year the year box shows.
    QString annee() const;
    // Forgets the month shown (start).
    void oublierMois() { mois_.reset(); }

    // Startup: the grid's rows and columns for the window's scale, then the years.
    void preparerGrille(double echelleX, double echelleY);
    void remplirAnnees();

public slots:
    void Choisir_Mois(int index);
    void Charger_Calendrier();
    // A year chosen in the box; also what a deleted doctor leaves.
    void changerAnnee();
    // A doctor was chosen: his name on the page, the day chosen for the previous one
    // forgotten; then (medecinChange) his month, or the overview drawn again for him.
    // The month is the one shown, in the year shown; with none shown, the start's month
    // in the start's year, the year box brought back to it.
    void afficherMedecin(const QString& nom);
    void medecinChange(const QDate& depart);
    // No doctor chosen any more.
    void medecinRetire();
    // Forgets the day chosen for booking.
    void effacerDateRV();
    void voirRV();       // mnuVoirRV
    // Another workstation changed the visits: the month, or the overview's list, read
    // again where they are (no other page is brought forward).
    void suivreAutresPostes();
    // Another workstation changed the chosen doctor's absences or maximum per weekday:
    // the month is drawn again.
    void suivreFichiersMedecin();
    void quitterListe(); // CmdListeQuitte

signals:
    // A visit was booked: the lists that show visits are to be read again.
    void visitesChangees();
    // The allowance shown on the laboratory card is to be read again, and shown.
    void passageARelire();
    void montrerPassages();
    // The overview was opened (true) or left.
    void apercuOuvert(bool ouvert);
    // Another workstation changed what this page was working on: the window's look at
    // the other workstations is to be taken now rather than at its next round.
    void autresPostesAVoir();
    // A line of today's visits (its text) dropped on a day of the grid: that visit is to
    // be moved there.
    void rendezVousDepose(const QString& ligne, const QDate& jour);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The overview's list and caption for the doctor and month shown; false, and the
    // list left as it was, when the visits could not be read.
    bool remplirApercu();
    void cliquerJour(int ligne);
    void basculerModeRV(); // CmdRV
    void enregistrerRV();  // CmdEnr
    bool Verifier_Passages();
    // The day chosen for booking, as its three stored texts.
    struct DateRV {
        QString jour, mois, an;
        QString texte() const { return jour + QLatin1Char('/') + mois + QLatin1Char('/') + an; }
    };
    // The chosen day, only while LblDateRV still shows it: every routine that clears the
    // label (another laboratory, Annuler, a deletion) thereby clears the choice.
    std::optional<DateRV> dateChoisie() const;
    QString nomMoisCourant() const;
    void effacerGrille();

    Contexte& c_;
    Mode mode_ = Mode::Agenda;
    std::optional<int> mois_;
    // The overview is to be drawn again for another doctor or year, not closed.
    bool reconstruireListe_ = false;
    std::optional<DateRV> dateRV_;
    // The count of visits Verifier_Passages last read.
    int nombreVu_ = 0;
    PlafondsJour plafonds_{};
    // The doctor's files that could not be read when the month was last drawn, as told.
    QStringList lecturesSignalees_;
    // The doctor's absences and maximum files as the month was drawn from them.
    struct FichiersLus {
        QString ligne;
        EmpreinteFichier absences, plafonds;
        bool operator==(const FichiersLus&) const = default;
    };
    FichiersLus fichiersDuMedecin(const QString& ligne) const;
    FichiersLus fichiersLus_;
    QStringList joursFeries_;
    // What the grid shows, as last drawn.
    Grille grille_{};

    // The year, the months and the month's name: above the grid, or at the top of the
    // right-hand column in a window too low for both above one another.
    QVBoxLayout* choixMois_ = nullptr;
    QVBoxLayout* gauche_ = nullptr;
    QVBoxLayout* droite_ = nullptr;
    QGridLayout* grilleMois_ = nullptr;
    QComboBox* CboAn = nullptr;
    std::array<EtiquetteCliquable*, 12> EtMois{};
    QLabel* LblMois = nullptr;
    QTableWidget* FG = nullptr;
    QLabel* LblMed = nullptr;
    QPushButton* CmdRV = nullptr;
    QPushButton* CmdConnaitre = nullptr;
    QFrame* PctRV = nullptr;
    QLabel* LblDateRV = nullptr;
    QPushButton* CmdEnr = nullptr;
    QPushButton* CmdAnn = nullptr;
    QFrame* PctListe = nullptr;
    QLabel* LblMedListe = nullptr;
    QLabel* LblListe = nullptr;
    QListWidget* LstListe = nullptr;
    QPushButton* CmdListeQuitte = nullptr;
};

} // namespace calvora
