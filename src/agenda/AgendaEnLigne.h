#pragma once
// Options > "Agenda en ligne…": the calendar server the doctors' calendars are published
// to, and the publication itself as the main window runs it (started once the store is
// open, told of every write made here or seen from another workstation, its delay shown
// on one discreet line of the window).
#include "agenda/PublicationAgenda.h"
#include "common/CoffreMotDePasse.h"
#include "common/FichierTexte.h"

#include <QDate>
#include <QDialog>
#include <QObject>

class QDateEdit;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QStringListModel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace calvora {

class Contexte;

// The settings dialog: the server's address, the account and its password, and the
// calendar of each doctor or one for all.
class FrmAgendaEnLigne : public QDialog {
    Q_OBJECT
public:
    // etat: what the publication has done, told under the settings.
    FrmAgendaEnLigne(const ReglageAgenda& r, const QString& motDePasse, const QStringList& medecins,
                     const QString& etat, QWidget* parent = nullptr);
    ReglageAgenda reglage() const;
    QString motDePasse() const;

private:
    void enregistrer();
    void suivreMode();
    void chercherAgendas();
    // The warning under the address when a password would go over plain http.
    void suivreSecurite();
    QLineEdit* serveur_ = nullptr;
    QLabel* enClair_ = nullptr;
    QDateEdit* depuis_ = nullptr;
    QDate parDefaut_;
    QLineEdit* compte_ = nullptr;
    QLineEdit* motDePasse_ = nullptr;
    QRadioButton* unSeul_ = nullptr;
    QRadioButton* parMedecin_ = nullptr;
    QLineEdit* commun_ = nullptr;
    QTableWidget* agendas_ = nullptr;
    QPushButton* chercher_ = nullptr;
    QLabel* trouves_ = nullptr;
    QStringListModel* nomsTrouves_ = nullptr;
    QNetworkAccessManager* reseau_ = nullptr;
};

class AgendaEnLigne : public QObject {
    Q_OBJECT
public:
    // ligne: the window's line that says publication is late (hidden otherwise).
    AgendaEnLigne(Contexte& c, QLabel* ligne, QObject* parent = nullptr,
                  CoffreMotDePasse coffre = CoffreMotDePasse());
    // The store is open: the settings read, publication started.
    void demarrer();
    // A write made here, or a look at other workstations' changes: the settings file as
    // another workstation may have rewritten it, and what waits sent.
    void suivre();
    void ouvrirReglages();
    PublicationAgenda& publication() { return *publication_; }
    // The key the password is kept under: the account on its server.
    static QString clePour(const ReglageAgenda& r);

private:
    void appliquer(const ReglageAgenda& r);
    void afficherEtat();
    Contexte& c_;
    QLabel* ligne_;
    PublicationAgenda* publication_;
    CoffreMotDePasse coffre_;
    EmpreinteFichier vu_;
};

} // namespace calvora
