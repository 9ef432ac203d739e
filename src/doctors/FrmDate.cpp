/*
 * Runs the absence window of one doctor: an entry panel with a calendar and two date boxes, and a
 * list panel of recorded dates, both in one stacked widget. Every change to the doctor's absence
 * file goes through changerFichier, which reads the file afresh under the practice's lock and
 * hands its lines to a writer. Saving appends the new days and writes the file whole; deleting
 * rewrites it through a temporary file. After a change reaches the file, the redessiner callback
 * lets the caller draw the calendar again, and the list is reloaded or trimmed to match.
 */
#include "doctors/FrmDate.h"

#include "agenda/Calendrier.h"
#include "agenda/Dates.h"
#include "common/Application.h"
#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "common/Horloge.h"
#include "doctors/Absences.h"
#include "store/RepertoireDonnees.h"
#include "store/Store.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <algorithm>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace calvora {

// base_ is only handed to modifierEnCommun; redessiner may be empty, and every call to it is
// guarded.
FrmDate::FrmDate(const QString& cheminBase, const QString& ligneMedecin, std::function<void()> redessiner,
                 QWidget* parent, Store* base)
    : QDialog(parent), cheminBase_(cheminBase), base_(base), ligne_(ligneMedecin), redessiner_(std::move(redessiner))
{
    setObjectName(QStringLiteral("FrmDate"));
    setWindowTitle(QStringLiteral("      Dates d'absences de ") + ligneMedecin.trimmed());
    auto* racine = new QVBoxLayout(this);
    panneaux_ = new QStackedWidget(this);
    racine->addWidget(panneaux_);

    // Entry panel
    auto* saisie = new QWidget(panneaux_);
    auto* g = new QGridLayout(saisie);
    MV = new QCalendarWidget(saisie);
    MV->setObjectName(QStringLiteral("MV"));
    MV->setLocale(QLocale(QLocale::French, QLocale::France));
    MV->setGridVisible(true);
    g->addWidget(MV, 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Date de début"), saisie), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Date de fin"), saisie), 1, 1);
    MEB3 = new QLineEdit(saisie);
    MEB3->setObjectName(QStringLiteral("MEB3"));
    MEB4 = new QLineEdit(saisie);
    MEB4->setObjectName(QStringLiteral("MEB4"));
    for (QLineEdit* b : {MEB3, MEB4}) {
        b->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
        b->setToolTip(QStringLiteral("Click droit : efface la date"));
        b->setContextMenuPolicy(Qt::NoContextMenu);
        // The filter clears the box on a right press; with the context menu turned off, that press
        // does nothing else.
        b->installEventFilter(this);
    }
    g->addWidget(MEB3, 2, 0);
    g->addWidget(MEB4, 2, 1);
    CmdOK = new QPushButton(QStringLiteral("Enregistrer"), saisie);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdAnnule = new QPushButton(QStringLiteral("Quitter"), saisie);
    CmdAnnule->setObjectName(QStringLiteral("CmdAnnule"));
    CmdSupprime = new QPushButton(QStringLiteral("Voir les dates / Supprimer une date"), saisie);
    CmdSupprime->setObjectName(QStringLiteral("CmdSupprime"));
    g->addWidget(CmdOK, 3, 0);
    g->addWidget(CmdAnnule, 3, 1);
    g->addWidget(CmdSupprime, 4, 0, 1, 2);
    panneaux_->addWidget(saisie);

    // List panel
    Frame0 = new QWidget(panneaux_);
    Frame0->setObjectName(QStringLiteral("Frame0"));
    auto* l = new QVBoxLayout(Frame0);
    LstDateAbs = new QListWidget(Frame0);
    LstDateAbs->setObjectName(QStringLiteral("LstDateAbs"));
    l->addWidget(LstDateAbs, 1);
    LblAbsMed = new QLabel(Frame0);
    LblAbsMed->setObjectName(QStringLiteral("LblAbsMed"));
    QFont fb = LblAbsMed->font();
    fb.setBold(true);
    LblAbsMed->setFont(fb);
    l->addWidget(LblAbsMed);
    l->addWidget(new QLabel(QStringLiteral("Double click sur une date pour la supprimer"), Frame0));
    CmdEfface = new QPushButton(QStringLiteral("Tout effacer"), Frame0);
    CmdEfface->setObjectName(QStringLiteral("CmdEfface"));
    CmdAjout = new QPushButton(QStringLiteral("Ajouter une date"), Frame0);
    CmdAjout->setObjectName(QStringLiteral("CmdAjout"));
    CmdQuitte = new QPushButton(QStringLiteral("Quitter"), Frame0);
    CmdQuitte->setObjectName(QStringLiteral("CmdQuitte"));
    l->addWidget(CmdEfface);
    l->addWidget(CmdAjout);
    l->addWidget(CmdQuitte);
    panneaux_->addWidget(Frame0);

    // Out of sight: takes the focus so that no box keeps a caret.
    cmdFoc = new QPushButton(this);
    cmdFoc->setObjectName(QStringLiteral("cmdFoc"));
    // Placed off the window's area but still able to take focus; not auto-default, so Enter in a
    // box does not press it.
    cmdFoc->setGeometry(-500, -500, 10, 10);
    cmdFoc->setAutoDefault(false);

    connect(MV, &QCalendarWidget::clicked, this, &FrmDate::cliquerCalendrier);
    connect(CmdOK, &QPushButton::clicked, this, &FrmDate::enregistrer);
    connect(CmdAnnule, &QPushButton::clicked, this, &FrmDate::quitter);
    connect(CmdQuitte, &QPushButton::clicked, this, &FrmDate::quitter);
    connect(CmdSupprime, &QPushButton::clicked, this, [this] { afficherListe(true); });
    connect(CmdAjout, &QPushButton::clicked, this, [this] {
        afficherListe(false);
        cmdFoc->setFocus();
    });
    connect(CmdEfface, &QPushButton::clicked, this, &FrmDate::toutEffacer);
    connect(LstDateAbs, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { supprimerDate(LstDateAbs->row(it)); });

    // Today is preselected, and the list is loaded before the entry panel is shown.
    MV->setSelectedDate(aujourdhui());
    Charger_Dates_Absences();
    afficherListe(false);
    // The doctor's name whole in the title bar (a long one would be cut to "HÉLÈNE
    // DU…"), within the screen.
    int largeur = largeurPourTitre(*this);
    // The parent's screen, or the primary one when there is no parent; only its available width
    // caps the width the title asks for.
    if (const QScreen* ecran = parent ? parent->screen() : QGuiApplication::primaryScreen())
        largeur = std::min(largeur, ecran->availableGeometry().width());
    // A larger minimum already set by the layout is kept.
    setMinimumWidth(std::max(minimumWidth(), largeur));
}

QString FrmDate::fichier() const
{
    return cheminDans(cheminBase_, nomFichierAbsences(ligne_));
}

QString FrmDate::fichierTemporaire() const
{
    // The scratch file's name is built from the doctor's line, like the absence file's own name.
    return cheminDans(cheminBase_, nomDeFichierMedecin(QStringLiteral("TmpAbsences"), ligne_));
}

void FrmDate::majCompte()
{
    // The count is the number of list items, so a date recorded twice counts twice.
    LblAbsMed->setText(libelleAbsences(LstDateAbs->count()));
}

void FrmDate::afficherListe(bool liste)
{
    // Index 0 is the entry panel and 1 the list panel, in the order the constructor added them.
    panneaux_->setCurrentIndex(liste ? 1 : 0);
}

void FrmDate::Charger_Dates_Absences()
{
    // With no file, the list stays as it is. With an unreadable file, the list is left empty and a
    // warning is shown.
    if (QFile::exists(fichier())) {
        LstDateAbs->clear();
        const auto lignes = lireLignes(fichier());
        if (lignes.ok())
            LstDateAbs->addItems(lignesAbsences(*lignes));
        else
            signalerLectureImpossible();
    }
    majCompte();
}

void FrmDate::signalerLectureImpossible()
{
    critique(QStringLiteral("Le fichier des absences %1 existe mais ne peut pas être lu : rien n'y a été changé.\n"
                            "Vérifiez ses droits d'accès, puis rouvrez cette fenêtre.")
                 .arg(QDir::toNativeSeparators(fichier())));
}

void FrmDate::cliquerCalendrier(const QDate& jour)
{
    // A box counts as filled only if it holds a valid date; text that is not a date is overwritten
    // like an empty box. Start empty: the start box is set; start set and end empty: the end box;
    // end set, start not: the start box; both set: the user is asked to clear one.
    const bool debut = lireDateSaisie(MEB3->text()).has_value();
    const bool fin = lireDateSaisie(MEB4->text()).has_value();
    const QString texte = texteJour(jour);
    if (!debut && !fin)
        MEB3->setText(texte);
    else if (debut && !fin)
        MEB4->setText(texte);
    else if (fin && !debut)
        MEB3->setText(texte);
    else
        information(QStringLiteral("Effacer la date à changer (click droit sur la zone de texte)."));
    cmdFoc->setFocus();
}

bool FrmDate::eventFilter(QObject* o, QEvent* e)
{
    // The filter is installed only on MEB3 and MEB4, so the cast is to a line edit.
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        static_cast<QLineEdit*>(o)->clear();
        // The press is not passed on to the box.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

bool FrmDate::event(QEvent* e)
{
    // No box keeps the caret when the window comes to the front.
    if (e->type() == QEvent::WindowActivate)
        cmdFoc->setFocus();
    return QDialog::event(e);
}

void FrmDate::enregistrer()
{
    const auto s = lireDateSaisie(MEB3->text());
    const auto f = lireDateSaisie(MEB4->text());
    if (!s || !f) {
        exclamation(QStringLiteral("Les dates d'absence sont mal renseignées !"));
        return;
    }
    // Equal dates are allowed and make one day.
    if (*f < *s) {
        critique(QStringLiteral("La date de fin est antérieure à la date de début, veuillez corriger !"));
        return;
    }
    // A mistyped year makes a period of decades, one line a day: asked before it is
    // written.
    const qint64 jours = s->daysTo(*f) + 1;
    if (jours > 366 &&
        !question(QStringLiteral("La période du %1 au %2 compte %3 jours, soit plus d'un an.\n\n"
                                 "Enregistrer ces %3 jours d'absence ?")
                      .arg(texteJour(*s), texteJour(*f))
                      .arg(jours),
                  Reponse::Non))
        return;
    QStringList nouvelles;
    int dejaLa = -1;
    // The loop stops at the first day already in the list. Days before it stay in nouvelles; that
    // day and those after are dropped. For example, 1–5 March with 3 March recorded gives 1 and 2
    // March.
    for (QDate d = *s; d <= *f && dejaLa < 0; d = d.addDays(1)) {
        const QString t = texteJour(d);
        // The days are checked against the list as last loaded; trimming drops the three leading
        // spaces.
        for (int i = 0; i < LstDateAbs->count(); ++i)
            if (LstDateAbs->item(i)->text().trimmed() == t) {
                dejaLa = i;
                break;
            }
        if (dejaLa < 0)
            nouvelles << t;
    }
    // The days before an already recorded one are kept, as they would be when appended
    // one by one; the file is rewritten whole so that it is never left half-written.
    if (!nouvelles.isEmpty()) {
        QString erreur;
        const Changement c = changerFichier(
            [&](const QStringList& lues, QString* e) { return ecrireLignes(fichier(), lues + nouvelles, e); }, &erreur);
        // The unreadable file was already reported inside changerFichier.
        if (c == Changement::Illisible)
            return;
        if (c == Changement::NonEcrit) {
            dialogues().afficher({Icone::Aucune, kTitreProgramme, erreur, Boutons::Ok, Reponse::Ok});
            return;
        }
    }
    // dejaLa indexes the list as it was before this save, and the list is not reloaded on this
    // path, so the index still points at the recorded day.
    if (dejaLa >= 0) {
        information(QStringLiteral("Date déjà enregistrée !"));
        MEB3->clear();
        MEB4->clear();
        LstDateAbs->setCurrentRow(dejaLa);
        afficherListe(true);
        return;
    }
    // The calendar is redrawn first, then the list is reloaded from the file.
    if (redessiner_)
        redessiner_();
    Charger_Dates_Absences();
    MEB3->clear();
    MEB4->clear();
}

FrmDate::Changement FrmDate::changerFichier(const std::function<bool(const QStringList&, QString*)>& ecrire,
                                            QString* erreur)
{
    // Read and written again under the practice's lock: what another workstation
    // recorded or removed a moment before is kept.
    bool illisible = false;
    // illisible is set only when the read inside ran and failed; any other failure comes back as
    // NonEcrit with its message in erreur.
    const bool ecrit = modifierEnCommun(
        base_,
        [&] {
            const auto lues = lireLignesSiPresent(fichier());
            illisible = !lues.ok();
            // Nothing is written when the read failed.
            return lues.ok() && ecrire(*lues, erreur);
        },
        erreur);
    if (illisible) {
        signalerLectureImpossible();
        return Changement::Illisible;
    }
    return ecrit ? Changement::Fait : Changement::NonEcrit;
}

void FrmDate::quitter()
{
    // When both boxes hold dates, the user is offered to save them; the window closes whether or
    // not the save succeeds.
    if (lireDateSaisie(MEB3->text()) && lireDateSaisie(MEB4->text()) &&
        question(QStringLiteral("Enregistrer les absences ?")))
        enregistrer();
    if (redessiner_)
        redessiner_();
    // Makes a later reject close the dialog at once instead of running quitter again.
    enFermeture_ = true;
    accept();
}

void FrmDate::reject()
{
    // The close box and Escape quit like "Quitter".
    if (enFermeture_)
        QDialog::reject();
    else
        quitter();
}

void FrmDate::supprimerDate(int ligne)
{
    QListWidgetItem* it = LstDateAbs->item(ligne);
    if (!it)
        return;
    const QString t = it->text().trimmed();
    if (question(QStringLiteral("Supprimer ") + t + QStringLiteral(" ?"), Reponse::Non)) {
        QString erreur;
        const Changement c = changerFichier(
            [&](const QStringList& lues, QString* e) {
                QStringList gardees;
                // Every file line equal to the date is dropped, so a date recorded twice leaves
                // the file entirely.
                for (const QString& l : lues)
                    if (l != t)
                        gardees << l;
                return remplacerParTemporaire(fichier(), fichierTemporaire(), gardees, e);
            },
            &erreur);
        if (c == Changement::Illisible)
            return;
        if (c == Changement::NonEcrit) {
            critique(QStringLiteral("Les absences n'ont pas pu être enregistrées :\n") + erreur);
        } else {
            // The item leaves the list only after the file has changed.
            delete LstDateAbs->takeItem(ligne);
            if (redessiner_)
                redessiner_();
        }
    }
    // The count is refreshed also when the deletion was refused or failed.
    majCompte();
}

void FrmDate::toutEffacer()
{
    if (question(QStringLiteral("Tout effacer ?"), Reponse::Non)) {
        // The file is removed directly, without changerFichier; a missing file counts as already
        // erased.
        if (QFile::exists(fichier()) && !QFile::remove(fichier()))
            critique(QStringLiteral("Le fichier des absences n'a pas pu être effacé."));
        else
            LstDateAbs->clear();
    }
    majCompte();
}

} // namespace calvora
