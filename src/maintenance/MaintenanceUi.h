#pragma once
// The data maintenance commands of the main window: copying the data files to another
// folder, pointing this workstation at another store, purging a year of visits and
// handing the store to the repair tool.
#include <QObject>
#include <memory>

namespace calvora {

class FrmLabo;
class VerrouBase;

inline const QString kProgrammeQuarvel = QStringLiteral("Quarvel");
inline const QString kProgrammeFendrel = QStringLiteral("Fendrel");

class MaintenanceUi : public QObject {
    Q_OBJECT
public:
    explicit MaintenanceUi(FrmLabo& f);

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
    // Starts a new instance of the program on the data now in place, and closes this one.
    void redemarrer();

private:
    // On a server store: says that the command is the server's business (quoi) and
    // returns true.
    bool baseSurServeur(const QString& quoi);
    // The store of the data directory held alone, this program's own share of it let go
    // first; null, the share taken back, while Calvora works on it elsewhere.
    std::unique_ptr<VerrouBase> tenirSeul();
    // Back to a share of the store, as every running program holds.
    void partager(std::unique_ptr<VerrouBase>& seul);
    FrmLabo& f_;
};

} // namespace calvora
