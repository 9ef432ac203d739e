#include "common/DialoguesQt.h"
#include "common/MasqueDeLUtilisateur.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace calvora {

namespace {
QWidget* parentActif()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}
} // namespace

Reponse DialoguesQt::afficher(const Message& m)
{
    QMessageBox box(parentActif());
    box.setWindowTitle(m.titre);
    // Names, passwords and file names are shown as typed, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(m.texte);
    switch (m.icone) {
    case Icone::Aucune: box.setIcon(QMessageBox::NoIcon); break;
    case Icone::Information: box.setIcon(QMessageBox::Information); break;
    case Icone::Question: box.setIcon(QMessageBox::Question); break;
    case Icone::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icone::Critique: box.setIcon(QMessageBox::Critical); break;
    }
    if (m.boutons == Boutons::OuiNon) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(m.defaut == Reponse::Non ? QMessageBox::No : QMessageBox::Yes);
        // Closing the box without a choice is a No.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int r = box.exec();
    if (m.boutons == Boutons::Ok)
        return Reponse::Ok;
    return r == QMessageBox::Yes ? Reponse::Oui : Reponse::Non;
}

std::optional<QString> DialoguesQt::saisir(const Saisie& s)
{
    QInputDialog boite(parentActif());
    boite.setWindowTitle(s.titre);
    boite.setLabelText(s.invite);
    boite.setTextValue(s.defaut);
    boite.setInputMode(QInputDialog::TextInput);
    // Wide enough for its title whole in the title bar (its buttons take about as much
    // again as the caption's margins) and for the longest line of its prompt.
    const QFontMetrics fm(boite.font());
    int largeur = fm.horizontalAdvance(s.titre) + 160;
    for (const QString& ligne : s.invite.split(QLatin1Char('\n')))
        largeur = std::max(largeur, fm.horizontalAdvance(ligne) + 40);
    // The dialogue's layout fixes its minimum from its contents: the prompt carries it.
    if (auto* invite = boite.findChild<QLabel*>())
        invite->setMinimumWidth(std::max(largeur, 300) -
                                (boite.layout() ? 2 * boite.layout()->contentsMargins().left() : 24));
    boite.setMinimumWidth(std::max(largeur, 300));
    if (boite.exec() != QDialog::Accepted)
        return std::nullopt;
    return boite.textValue();
}

QString DialoguesQt::choisirDossier(const QString& titre, const QString& depart)
{
    return QFileDialog::getExistingDirectory(parentActif(), titre, depart);
}

QString DialoguesQt::choisirFichier(const QString& titre, const QString& depart, const QString& filtre)
{
    return QFileDialog::getOpenFileName(parentActif(), titre, depart, filtre);
}

bool DialoguesQt::ouvrirAdresse(const QUrl& adresse)
{
    return QDesktopServices::openUrl(adresse);
}

bool DialoguesQt::lancerProgramme(const QString& chemin)
{
    // The program's own path, no arguments and no shell: nothing typed reaches a command.
    return QProcess::startDetached(chemin, {}, QFileInfo(chemin).absolutePath());
}

} // namespace calvora

namespace calvora {

void DialoguesQt::apercuAvantImpression(const QString& titre, const QString& document)
{
    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setPageSize(QPageSize(QPageSize::A4));
    imprimante.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    imprimante.setDocName(titre);
    QPrintPreviewDialog apercu(&imprimante, QApplication::activeWindow());
    apercu.setWindowTitle(titre);
    QObject::connect(&apercu, &QPrintPreviewDialog::paintRequested, &apercu, [&](QPrinter* p) {
        // A sheet printed to a file is the user's, made where he chose.
        const MasqueDeLUtilisateur masque;
        QTextDocument doc;
        doc.setHtml(document);
        doc.print(p);
    });
    apercu.exec();
}

} // namespace calvora
