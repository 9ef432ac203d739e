#pragma once
// FrmDate: a doctor's absence periods — entered on a calendar, listed, deleted.
#include <QDialog>
#include <QStringList>
#include <functional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace calvora {

class Store;

class FrmDate : public QDialog {
    Q_OBJECT
public:
    // ligneMedecin: the doctor's line as the list shows it (names his file).
    // redessiner: redraws the month calendar after the file changed. base: the store
    // whose lock the file's changes are made under (none: no other workstation).
    FrmDate(const QString& cheminBase, const QString& ligneMedecin, std::function<void()> redessiner,
            QWidget* parent = nullptr, Store* base = nullptr);

    void Charger_Dates_Absences();
    void cliquerCalendrier(const QDate& jour);
    void enregistrer();   // CmdOK
    void quitter();       // CmdAnnule, CmdQuitte
    void supprimerDate(int ligne);
    // A file that exists but cannot be read is never rewritten from an empty read.
    void signalerLectureImpossible();
    void toutEffacer();   // CmdEfface
    void afficherListe(bool liste);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;
    void reject() override;

private:
    // The file changed from its lines as read: ecrire writes them back changed (setting
    // its error). A file that cannot be read is said at once and not written.
    enum class Changement { Fait, Illisible, NonEcrit };
    Changement changerFichier(const std::function<bool(const QStringList&, QString*)>& ecrire, QString* erreur);

    // The controls, under the names the tests find them by.
    QPushButton* cmdFoc = nullptr;
    QCalendarWidget* MV = nullptr;
    QLineEdit* MEB3 = nullptr;
    QLineEdit* MEB4 = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* CmdAnnule = nullptr;
    QPushButton* CmdSupprime = nullptr;
    QWidget* Frame0 = nullptr;
    QListWidget* LstDateAbs = nullptr;
    QLabel* LblAbsMed = nullptr;
    QPushButton* CmdEfface = nullptr;
    QPushButton* CmdAjout = nullptr;
    QPushButton* CmdQuitte = nullptr;
    QString fichier() const;
    QString fichierTemporaire() const;
    void majCompte();
    QString cheminBase_;
    Store* base_ = nullptr;
    QString ligne_;
    std::function<void()> redessiner_;
    QStackedWidget* panneaux_ = nullptr;
    bool enFermeture_ = false;
};

} // namespace calvora
