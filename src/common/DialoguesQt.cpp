#include "common/DialoguesQt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QFileDialog>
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
    bool ok = false;
    const QString texte = QInputDialog::getText(parentActif(), s.titre, s.invite, QLineEdit::Normal,
                                                s.defaut, &ok);
    if (!ok)
        return std::nullopt;
    return texte;
}

QString DialoguesQt::choisirDossier(const QString& titre, const QString& depart)
{
    return QFileDialog::getExistingDirectory(parentActif(), titre, depart);
}

QString DialoguesQt::choisirFichier(const QString& titre, const QString& depart, const QString& filtre)
{
    return QFileDialog::getOpenFileName(parentActif(), titre, depart, filtre);
}

void DialoguesQt::ouvrirAdresse(const QUrl& adresse)
{
    QDesktopServices::openUrl(adresse);
}

bool DialoguesQt::lancerProgramme(const QString& chemin)
{
    // The program's own path, no arguments and no shell: nothing typed reaches a command.
    return QProcess::startDetached(chemin, {}, QFileInfo(chemin).absolutePath());
}

} // namespace calvora
