#pragma once
// The data maintenance commands of the main window: copying the data files to another
// folder, pointing this workstation at another store, purging a year of visits and
// handing the store to the repair tool; safety copies, restore, copy to a server,
// export and printing. They work on the store in use and its folder, which they ask of
// BaseEnService, and ask of the window only what FenetreMaintenance says.
#include <QObject>
#include <QString>
#include <optional>

namespace calvora {

class BaseEnService;
class Contexte;

inline const QString kProgrammeQuarvel = QStringLiteral("Quarvel");
inline const QString kProgrammeFendrel = QStringLiteral("Fendrel");

// What the maintenance commands ask of the main window, beyond what it lends every page.
class FenetreMaintenance {
public:
    virtual ~FenetreMaintenance() = default;
    // Writes the laboratory card's pending edits (before the store is let go).
    virtual void ecrireFicheLabo() = 0;
    // After visits changed: every list that shows them read again.
    virtual void rafraichirVisites() = 0;
    // The month (0 to 11) and the year the agenda shows.
    virtual std::optional<int> moisAffiche() const = 0;
    virtual QString anneeAffichee() const = 0;
    // A safety copy that could not be made (erreur, in French): the command was not run.
    virtual void signalerSauvegardeManquee(const QString& erreur) = 0;
    // Closes the window, and with it the program.
    virtual void fermer() = 0;
};

class MaintenanceUi : public QObject {
    Q_OBJECT
public:
    MaintenanceUi(BaseEnService& base, Contexte& c, FenetreMaintenance& f, const QString& repProgramme);

    // The folder chooser: the chosen folder, or the empty text when cancelled.
    QString Choisir_Repertoire(const QString& titre);
    void copierDonnees();      // "Copier et déplacer des fichiers de données"
    void changerChemin();      // "Changer le chemin de la base de données"
    void purgerRendezVous();   // "Purger les Rendez-vous"
    void lancerReparation();   // "Réparer et compacter la base de données"
    void sauvegarder();        // "Sauvegarder maintenant"
    void exporter();           // "Exporter les rendez-vous vers un agenda (iCalendar)…"
    // "Imprimer": the sheet as a PDF, handed to the desktop's viewer, which prints it.
    void imprimer(int quoi); // 0 the day, 1 the doctor's month, 2 the laboratory's card
    void restaurer();          // "Restaurer une sauvegarde…"
    void copierVersServeur();  // "Copier la base vers un serveur PostgreSQL…"
    // Starts a new instance of the program on the data now in place, and closes this one;
    // dossier: the data folder it opens, when not the one CheminBase.cfg names.
    void redemarrer(const QString& dossier = {});

private:
    // On a server store: says that the command is the server's business (quoi) and
    // returns true.
    bool baseSurServeur(const QString& quoi);
    BaseEnService& base_;
    Contexte& c_;
    FenetreMaintenance& f_;
    QString repProgramme_;
};

} // namespace calvora
