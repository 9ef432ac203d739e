/*
 * The maintenance window for the store. The constructor builds a fixed-size window whose three
 * buttons are wired to the slots. charger reads the data folder named in the station's
 * configuration file, checks it as the main program does and hands it to base_, so repair acts
 * only on that store. reparerEtCompacter runs base_.reparer, shows each progress text in LblInfo
 * through afficher, and then reports according to the result's state. revenirACalvora starts
 * Quarvel from the program folder and closes this window only when that start succeeded.
 */
#include "FrmFendrel.h"

#include "common/Application.h"
#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "store/RepertoireDonnees.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace calvora {

FrmFendrel::FrmFendrel(const QString& repProgramme, QWidget* parent) : QWidget(parent), repProgramme_(repProgramme)
{
    setObjectName(QStringLiteral("FrmFendrel"));
    setWindowTitle(QStringLiteral(" Utilitaire de maintenance de la Base Quarvel"));
    // A window of fixed size that is never minimised nor maximised: its title bar has
    // the close button only. Without CustomizeWindowHint the window system adds its
    // default buttons to those named.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    // 5205 x 2880 twips at 96 dots per inch, wider when the caption needs it to be read whole.
    setFixedSize(std::max(347, largeurPourTitre(*this)), 192);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(222, 235, 250));
    setPalette(p);

    auto* l = new QVBoxLayout(this);
    LblInfo = new QLabel(this);
    LblInfo->setObjectName(QStringLiteral("LblInfo"));
    LblInfo->setAlignment(Qt::AlignCenter);
    QFont f = LblInfo->font();
    f.setPointSize(18);
    f.setBold(true);
    LblInfo->setFont(f);
    l->addWidget(LblInfo);
    CmdRepare = new QPushButton(QStringLiteral("&Réparer et compacter"), this);
    CmdRepare->setObjectName(QStringLiteral("CmdRepare"));
    CmdCompacte = new QPushButton(QStringLiteral("&Revenir a Calvora"), this);
    CmdCompacte->setObjectName(QStringLiteral("CmdCompacte"));
    CmdExit = new QPushButton(QStringLiteral("&Quitter"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    for (QPushButton* b : {CmdRepare, CmdCompacte, CmdExit})
        l->addWidget(b);
    connect(CmdRepare, &QPushButton::clicked, this, &FrmFendrel::reparerEtCompacter);
    connect(CmdCompacte, &QPushButton::clicked, this, &FrmFendrel::revenirACalvora);
    connect(CmdExit, &QPushButton::clicked, this, &QWidget::close);

    // The fixed size is set above, so rect() is already final and the window lands centred; with
    // no primary screen (null) it keeps the place the window system gives it.
    if (const QScreen* e = QGuiApplication::primaryScreen())
        move(e->geometry().center() - rect().center());
}

bool FrmFendrel::charger()
{
    const QString poste = dossierDuPoste(repProgramme_);
    const QString cfg = cheminDans(poste, kFichierChemin);
    const auto lignes = lireLignes(cfg);
    // A missing or unreadable file stops here. A file that exists but is empty passes, leaving
    // CheminBase empty for the check below to judge.
    if (!QFileInfo::exists(cfg) || !lignes.ok()) {
        critique(QStringLiteral("Renouveler l'opération quand vous aurez choisi le chemin de la base."), kTitreFendrel);
        return false;
    }
    // Read as the main program reads it: a folder named outside Windows-1252 is written
    // relative to the file's own folder.
    CheminBase = lignes->isEmpty() ? QString() : cheminInscrit(poste, lignes->first());
    // The same checks as the main program: never whatever store lies in the folder the
    // tool happens to be started from.
    const QString probleme = verifierRepertoireDonnees(CheminBase);
    if (!probleme.isEmpty()) {
        critique(probleme, kTitreFendrel);
        return false;
    }
    // base_ receives a path only after every check has passed, so a failed charger leaves it
    // without a store.
    base_.commencer(CheminBase);
    return true;
}

void FrmFendrel::afficher(const QString& etat)
{
    LblInfo->setText(etat);
    // repaint paints at once, where update would wait for the event loop; reparer returns only
    // when it has finished, so without it the progress texts would not be seen until the end.
    LblInfo->repaint();
}

void FrmFendrel::reparerEtCompacter()
{
    // Declining writes "Annulé !" in the label and never calls reparer, so the store is not
    // touched.
    if (!question(QStringLiteral("Réparer la base de Calvora?"), Reponse::Oui, Icone::Question, kTitreFendrel)) {
        afficher(QStringLiteral("Annulé !"));
        return;
    }
    // The label is emptied so the first progress text from reparer does not follow the text left
    // by an earlier run.
    LblInfo->clear();
    const ResultatReparation r = base_.reparer([this](const QString& e) { afficher(e); });
    switch (r.etat) {
    case ResultatReparation::Etat::Terminee:
        afficher(QStringLiteral("Terminé"));
        // On a server the repair's own message is shown. Otherwise a message appears only when
        // indexes were rebuilt, and a plain success shows just "Terminé".
        if (r.surServeur)
            information(r.message, kTitreFendrel);
        else if (r.indexReconstruits)
            information(QStringLiteral("Les index de la base étaient endommagés : ils ont été reconstruits, et la "
                                       "base a été compactée."),
                        kTitreFendrel);
        break;
    // A busy store gets its message as it is, without the note that the store was left unchanged,
    // which Endommagee and Echec add.
    case ResultatReparation::Etat::Occupee:
        afficher(QStringLiteral("Echec"));
        critique(r.message, kTitreFendrel);
        break;
    case ResultatReparation::Etat::Endommagee:
    case ResultatReparation::Etat::Echec:
        afficher(QStringLiteral("Echec"));
        critique(r.message + QStringLiteral("\n\nLa base de données n'a pas été modifiée."), kTitreFendrel);
        break;
    }
}

void FrmFendrel::revenirACalvora()
{
    if (!question(QStringLiteral("Relancer Calvora?"), Reponse::Oui, Icone::Question, kTitreFendrel))
        return;
    // Quarvel is looked for in the same program folder this tool was given, not on the search
    // path.
    const QString programme = cheminDans(repProgramme_, QStringLiteral("Quarvel"));
    if (!dialogues().lancerProgramme(programme)) {
        critique(QStringLiteral("Le programme %1 n'a pas pu être démarré.").arg(QDir::toNativeSeparators(programme)),
                 kTitreFendrel);
        return;
    }
    // The window closes only after a successful start; when the start fails it stays open for
    // another try.
    close();
}

} // namespace calvora
