#pragma once
// FrmApropos: the program's name and version, and the author's two links.
#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;
class QWidget;

namespace calvora {

inline const QString kSiteAuteur = QStringLiteral("https://calvora.example.org");
inline const QString kCourrielAuteur = QStringLiteral("auteur@calvora.example.org");

// What the links and the menu entries hand to the desktop.
QUrl adresseSiteAuteur();
QUrl adresseCourrielAuteur(bool avecSujet);

class FrmApropos : public QDialog {
    Q_OBJECT
public:
    explicit FrmApropos(QWidget* parent = nullptr);

    // Link highlight flags, one per link.
    bool Lien1 = false;
    bool Lien2 = false;
    // The pointer moved over one of the three (Label1, Label2 or Panel).
    void survoler(QWidget* w);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The controls, under the names the tests find them by.
    QPushButton* cmdf = nullptr;
    QWidget* Panel = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Lblversion = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr; // web site
    QLabel* Label2 = nullptr; // e-mail
    QPushButton* GlyphButton1 = nullptr;
    void souligner(QLabel* l, bool oui);
};

} // namespace calvora
