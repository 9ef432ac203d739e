#pragma once
// The column of four captioned lists beside the pages: the doctors (LstMed), the
// laboratories (LstLabo, with the quick search and the search by representative), the
// chosen doctor's visits of today (LstRVJour) and his history (LstHist).
#include "store/Store.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QListView;
class QListWidget;
class QToolButton;

namespace calvora {

struct Numerotees;
struct LaboratoiresTries;

class Contexte;
class ListeChoix;
class ModeleLignes;

class FrmDM;

class ColonneListes : public QWidget {
    Q_OBJECT
public:
    ColonneListes(Contexte& c, QWidget* parent = nullptr);

    // The trimmed text of the chosen line ("" when none), and the doctor's line as
    // listed.
    QString medecinSelectionne() const;
    QString laboSelectionne() const;
    QString ligneMedecin() const;
    bool medecinChoisi() const;
    bool laboChoisi() const;
    QStringList medecins() const;
    QStringList labos() const;
    // The row number of the laboratory chosen.
    std::optional<qint64> numLaboSelectionne() const;
    // The line of the laboratory named nom (as the store compares names), or -1.
    int ligneDuLabo(const QString& nom) const;
    int ligneLaboCourante() const;
    int ligneMedecinCourante() const;

    // Startup: the caption of today's visits, the doctors of Medecin.ini (false when the
    // file does not exist), the laboratories of the store.
    void afficherDate(const QDate& jour);
    bool remplirMedecins();
    // The laboratories' names, sorted once for every list that shows them.
    void remplirLabos(const Numerotees& noms);
    // Selects a line, as a user's click would (the choice is announced).
    void selectionnerMedecin(int ligne);
    void selectionnerLabo(int ligne);

    // Another workstation changed the visits: today's list follows, its chosen line
    // kept; the history is read again only when its top is what is shown.
    void suivreAutresPostes();
    // Another workstation changed Medecin.ini: the list as the file is now, the doctor
    // chosen kept and nothing announced. False when the chosen doctor is gone.
    bool suivreMedecins();

public slots:
    void Charger_RV_Medecin();
    void Recherche_Rapide();
    void Chercher_Par_Delegue();
    // Chooses the laboratory's line of today's visits. False when lines of other
    // laboratories came before it or none was its own: the products of a visit shown
    // are then cleared.
    bool selectionnerJourPourLabo(const QString& labo);
    // The visit of today's list shown as ligne moved: to the day vers (dropped on the
    // grid), or to the day the user chooses.
    void deplacerVisiteDuJour(const QString& ligne, const std::optional<QDate>& vers = {});
    // The laboratories' list follows the store's rows, by their number: a line added
    // is not chosen, a line renamed keeps its choice, a line removed leaves the list
    // without a choice when it was the one chosen.
    void ajouterLabo(const calvora::LigneLabo& l);
    void renommerLabo(qint64 num, const QString& ancien, const QString& nouveau);
    void retirerLabo(const calvora::LigneLabo& l);
    void choisirLabo(qint64 num);
    void oublierLabo();
    void ajouterMedecin(const QString& nom);
    void medecinRetire();

signals:
    void medecinChoisiSignal();
    void laboChoisiSignal();
    void medecinASupprimer();
    void laboASupprimer(qint64 num, const QString& nom);
    // An entry of today's visits chosen: its laboratory.
    void visiteDuJourChoisie(const QString& labo);

private:
    // The doctors' lines of Medecin.ini, sorted.
    void remplirMedecins(const QStringList& lignesFichier);
    // Today's visits of the doctor chosen, as its list shows them; the list filled.
    // Nothing when the store could not be read.
    std::optional<QStringList> lignesDuJour(const QDate& jour);
    void remplirJour(const QStringList& lignes);
    void relireHistorique(const QDate& jour);
    Contexte& c_;
    ListeChoix* LstMed = nullptr;
    ListeChoix* LstLabo = nullptr;
    ListeChoix* LstRVJour = nullptr;
    // The history is read as it is scrolled: a doctor may have 200,000 past visits.
    QListView* LstHist = nullptr;
    ModeleLignes* historique_ = nullptr;
    QLabel* LblRVJ = nullptr;
    QToolButton* CmdR = nullptr;
    QToolButton* CmdRL_VM = nullptr;
    // The line a mouse button was last pressed on: a double click deletes that one.
    int indexLaboSouris_ = -1;
    // The search by representative, kept from one search to the next, and the store it
    // reads.
    QPointer<FrmDM> fenetreDM_;
    Store* baseDM_ = nullptr;
};

} // namespace calvora
