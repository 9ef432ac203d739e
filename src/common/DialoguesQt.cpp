#include "common/DialoguesQt.h"
#include "common/MasqueDeLUtilisateur.h"

#include "common/Application.h"

#include "common/ImpressionPaginee.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QFontMetrics>
#include <QLabel>
#include <QGridLayout>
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
    // Wide enough for its title whole: a short text alone would leave the box narrower
    // than its caption. The box fixes its size from its layout's minimum when shown.
    if (auto* grille = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins marges = grille->contentsMargins();
        grille->addItem(new QSpacerItem(largeurPourTitre(box, m.titre) - marges.left() - marges.right(), 0,
                                        QSizePolicy::Minimum, QSizePolicy::Minimum),
                        grille->rowCount(), 0, 1, grille->columnCount());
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
    QFileDialog boite(parentActif(), titre, depart, filtre);
    boite.setFileMode(QFileDialog::ExistingFile);
    boite.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own chooser (the desktop offers none): its list cuts long names in the middle,
    // and the safety copies differ only by the time at their end. Their names are shown
    // whole, one per line with their date, the chooser wide enough for them.
    if (auto* liste = boite.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        boite.setViewMode(QFileDialog::Detail);
        liste->setTextElideMode(Qt::ElideNone);
        // Every column as wide as its texts: a size ("548.00 KiB") or a date cut at its
        // start reads as another one.
        for (int colonne = 0; colonne < liste->header()->count(); ++colonne)
            liste->header()->setSectionResizeMode(colonne, QHeaderView::ResizeToContents);
        const QFontMetrics fm(liste->font());
        int noms = fm.horizontalAdvance(titre);
        for (const QString& n : QDir(depart).entryList(QDir::Files))
            noms = std::max(noms, fm.horizontalAdvance(n));
        // The name beside its icon, then size, kind and date; the side panel of places.
        int largeur = noms + liste->iconSize().width() + 40 + fm.horizontalAdvance(QStringLiteral("000.00 KiB")) +
                      fm.horizontalAdvance(QStringLiteral("mdb File")) +
                      fm.horizontalAdvance(QStringLiteral("00 Mmm 0000 00:00:00")) + 90;
        if (auto* cote = boite.findChild<QWidget*>(QStringLiteral("sidebar")))
            largeur += cote->sizeHint().width() + 30;
        if (const QScreen* ecran = boite.screen())
            largeur = std::min(largeur, ecran->availableGeometry().width() * 9 / 10);
        boite.resize(std::max(boite.sizeHint().width(), largeur), boite.sizeHint().height());
    }
    if (boite.exec() != QDialog::Accepted || boite.selectedFiles().isEmpty())
        return {};
    return boite.selectedFiles().constFirst();
}

bool DialoguesQt::ouvrirAdresse(const QUrl& adresse)
{
    return QDesktopServices::openUrl(adresse);
}

bool DialoguesQt::lancerProgramme(const QString& chemin, const QStringList& arguments)
{
    // The program's own path and its arguments as they are, no shell: nothing typed
    // reaches a command.
    return QProcess::startDetached(chemin, arguments, QFileInfo(chemin).absolutePath());
}

} // namespace calvora

namespace calvora {

void DialoguesQt::apercuAvantImpression(const QString& titre, const QString& document, const QString& fichierPdf)
{
    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setPageSize(QPageSize(QPageSize::A4));
    imprimante.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    imprimante.setDocName(titre);
    // Printed to a file, the sheet is offered there (Qt's own choice is the home
    // folder); the printer chosen stays the usual one when there is one.
    if (!fichierPdf.isEmpty()) {
        imprimante.setOutputFileName(fichierPdf);
        imprimante.setOutputFormat(QPrinter::NativeFormat);
    }
    QPrintPreviewDialog apercu(&imprimante, QApplication::activeWindow());
    apercu.setWindowTitle(titre);
    QObject::connect(&apercu, &QPrintPreviewDialog::paintRequested, &apercu, [&](QPrinter* p) {
        // A sheet printed to a file is the user's, made where he chose.
        const MasqueDeLUtilisateur masque;
        imprimerDocument(document, *p);
    });
    // Opened at a size where the sheet reads as printed: most of the screen, the page as
    // wide as the window (Qt's default shows a whole page in a small window, its text
    // too small to read).
    if (const QScreen* ecran = apercu.screen()) {
        const QRect dispo = ecran->availableGeometry();
        apercu.resize(std::min(dispo.width() * 9 / 10, 1000), dispo.height() * 9 / 10);
    }
    if (auto* vue = apercu.findChild<QPrintPreviewWidget*>())
        vue->setZoomMode(QPrintPreviewWidget::FitToWidth);
    apercu.exec();
}

std::optional<QDate> DialoguesQt::choisirDate(const QString& titre, const QString& invite, const QDate& depart)
{
    QDialog boite(parentActif());
    boite.setWindowTitle(titre);
    auto* disposition = new QVBoxLayout(&boite);
    auto* texte = new QLabel(invite, &boite);
    texte->setTextFormat(Qt::PlainText);
    disposition->addWidget(texte);
    auto* calendrier = new QCalendarWidget(&boite);
    calendrier->setObjectName(QStringLiteral("calendrier"));
    calendrier->setLocale(QLocale(QLocale::French, QLocale::France));
    calendrier->setFirstDayOfWeek(Qt::Monday);
    calendrier->setGridVisible(true);
    calendrier->setSelectedDate(depart);
    disposition->addWidget(calendrier);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &boite);
    boutons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    boutons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    disposition->addWidget(boutons);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &boite, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &boite, &QDialog::reject);
    // A double click or Enter on a day chooses it.
    QObject::connect(calendrier, &QCalendarWidget::activated, &boite, &QDialog::accept);
    boite.setMinimumWidth(std::max(300, QFontMetrics(boite.font()).horizontalAdvance(titre) + 160));
    calendrier->setFocus();
    if (boite.exec() != QDialog::Accepted)
        return std::nullopt;
    return calendrier->selectedDate();
}

} // namespace calvora
