/*
 * Drives the appointment side of FrmLabo: the year list, the twelve month labels, the 31×5 day
 * grid, booking and deleting visits, and the month overview. Choosing a month loads absences,
 * daily caps, holidays and the month's visits. dessinerMois turns these into grille, which is
 * painted cell by cell and later read back by cliquerJour. mode_ moves between Agenda, Reservation
 * (a day click picks a booking date in dateRV_) and Apercu (the month's list). enregistrerRV
 * repeats its checks inside the store's reservation until the booking is saved or refused.
 */
#include "agenda/AgendaUi.h"

#include "agenda/FrmHeure.h"
#include "agenda/ListesRV.h"
#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "common/Horloge.h"
#include "common/ListesUi.h"
#include "labs/LaboratoiresUi.h"
#include "labs/Telephone.h"
#include "mainwindow/FrmLabo.h"
#include "store/RepertoireDonnees.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

namespace calvora {

namespace {
// Sets only the Window colour of the widget's own palette; month labels use it to show the
// selected month.
void colorier(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}
} // namespace

AgendaUi::AgendaUi(FrmLabo& f) : f_(f)
{
    connect(f.CboAn, &QComboBox::activated, this, [this] { changerAnnee(); });
    for (int i = 0; i < 12; ++i) {
        colorier(f.EtMois[i], kSelecteurMois);
        // In the overview, a month click sets reconstruireListe_ first. Without it, voirRV would
        // take the call as a request to leave the overview.
        connect(f.EtMois[i], &EtiquetteCliquable::clique, this, [this, i] {
            Choisir_Mois(i);
            if (mode_ == Mode::Apercu) {
                reconstruireListe_ = true;
                voirRV();
            }
        });
    }
    connect(f.FG, &QTableWidget::cellClicked, this, [this](int ligne, int) { cliquerJour(ligne); });
    connect(f.CmdRV, &QPushButton::clicked, this, [this] { basculerModeRV(); });
    connect(f.CmdConnaitre, &QPushButton::clicked, this, [this] {
        information(QStringLiteral("Clickez sur la date choisie, dans le calendrier."));
        f_.focusSurCmdFoc();
    });
    connect(f.CmdAnn, &QPushButton::clicked, this, [this] {
        effacerDateRV();
        f_.focusSurCmdFoc();
    });
    connect(f.CmdEnr, &QPushButton::clicked, this, [this] { enregistrerRV(); });
    // The row index, not the text, is passed on; supprimerRV reads that row's stored visit number.
    connect(f.LstRV, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { supprimerRV(f_.LstRV->row(it)); });
    connect(f.LstRVJour, &ListeChoix::choisie, this, [this](int ligne) { choisirRVJour(ligne); });
    connect(f.mnusupRV, &QAction::triggered, this, [this] {
        information(QStringLiteral("Faites un double click sur le rendez-vous à supprimer."));
        f_.afficherOnglet(2);
        f_.CmdPassage->setFocus(Qt::OtherFocusReason);
    });
    connect(f.mnuHeure, &QAction::triggered, this, [this] {
        // Stored as 1 or 0. enregistrerRV opens the time window only when it is set.
        f_.prefs.optionHeure = f_.mnuHeure->isChecked() ? 1 : 0;
        f_.enregistrerPreferences();
    });
    connect(f.mnuVoirRV, &QAction::triggered, this, [this] { voirRV(); });
    connect(f.CmdListeQuitte, &QPushButton::clicked, this, [this] { quitterListe(); });
}

// ---------------------------------------------------------------- grid

void AgendaUi::preparerGrille()
{
    // Twips to pixels: 15 twips a pixel at 96 dots per inch. A cell is never smaller
    // than its longest text in the grid's font, whatever the screen.
    QFont gras = f_.FG->font();
    // Row height is the largest of 16, 240 twips scaled by EchelleY capped at 1.58, and the bold
    // font height plus 2. At a scale of 1.0 with a 17-pixel font: max(16, 16, 19) = 19.
    gras.setBold(true);
    const QFontMetrics fm(gras);
    const double facteur = std::min(f_.EchelleY, 1.58);
    const int hauteur = std::max({16, int(240 * facteur / 15), fm.height() + 2});
    f_.FG->verticalHeader()->setMinimumSectionSize(12);
    for (int r = 0; r < 31; ++r)
        f_.FG->setRowHeight(r, hauteur);
    const int largeurs[5] = {1390, 550, 600, 700, 1300};
    const QString plusLongs[5] = {QStringLiteral("  Abs - mercredi"), QStringLiteral("00"), QStringLiteral("janv."),
                                  QStringLiteral("0000"), QStringLiteral("00    labo(s)")};
    int total = 0;
    for (int c = 0; c < 5; ++c) {
        // Each column takes the larger of its twip width at 15 per pixel and its longest sample
        // text plus 14. Column 0 at scale 1.0 is 1390 / 15 = 92 pixels unless the text is wider.
        const int l = std::max(int(largeurs[c] * f_.EchelleX / 15), fm.horizontalAdvance(plusLongs[c]) + 14);
        f_.FG->setColumnWidth(c, l);
        total += l;
    }
    // The whole month when the window is tall enough; a scroll bar otherwise.
    const int cadre = 2 * f_.FG->frameWidth();
    // The width includes the frame and a vertical scroll bar, so the columns never scroll
    // sideways.
    f_.FG->setFixedWidth(total + cadre + f_.FG->verticalScrollBar()->sizeHint().width());
    f_.FG->setMaximumHeight(31 * hauteur + cadre);
    f_.FG->setMinimumHeight(10 * hauteur);
    // Every cell gets its item here. Charger_Calendrier writes to these items without checking for
    // null, so this must run before any month is loaded.
    for (int r = 0; r < 31; ++r)
        for (int c = 0; c < 5; ++c) {
            auto* it = new QTableWidgetItem;
            it->setTextAlignment(c == 0 ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter));
            f_.FG->setItem(r, c, it);
        }
}

// Offers the current year and the three after it, then resets everything through changerAnnee.
void AgendaUi::remplirAnnees()
{
    const int an = aujourdhui().year();
    f_.CboAn->clear();
    for (int i = 0; i < 4; ++i)
        f_.CboAn->addItem(QString::number(an + i));
    f_.CboAn->setCurrentIndex(0);
    changerAnnee();
}

void AgendaUi::effacerGrille()
{
    // Clearing grille as well makes cliquerJour ignore every row until a month is loaded again.
    grille = Grille{};
    for (int r = 0; r < 31; ++r)
        for (int c = 0; c < 5; ++c) {
            QTableWidgetItem* it = f_.FG->item(r, c);
            if (!it)
                continue;
            it->setText(QString());
            it->setBackground(QBrush());
            it->setForeground(QBrush());
            QFont fo = f_.FG->font();
            it->setFont(fo);
        }
}

// Drops the month, the grid, the overview list and the chosen date. Booking mode falls back to
// Agenda, while an open overview stays open, so the "know a date" button is shown again only
// outside it.
void AgendaUi::changerAnnee()
{
    for (auto* e : f_.EtMois)
        colorier(e, kSelecteurMois);
    mois_.reset();
    f_.LblMois->clear();
    effacerGrille();
    f_.LstListe->clear();
    f_.LblListe->clear();
    f_.CmdRV->setText(QStringLiteral("Fixer Rendez-vous"));
    if (mode_ != Mode::Apercu)
        f_.CmdConnaitre->show();
    f_.LblDateRV->clear();
    f_.PctRV->hide();
    // Out of booking (the panel is gone); an overview stays one until it is left.
    if (mode_ == Mode::Reservation)
        mode_ = Mode::Agenda;
}

QString AgendaUi::nomMoisCourant() const
{
    // Empty when no month is chosen or the index is outside 0–11.
    return mois_ && *mois_ >= 0 && *mois_ < 12 ? kNomsMois[*mois_] : QString();
}

void AgendaUi::Choisir_Mois(int index)
{
    // Without a doctor nothing changes, not even the highlighted month.
    if (!f_.medecinChoisi()) {
        information(QStringLiteral("Sélectionnez un médecin ! "));
        return;
    }
    for (int i = 0; i < 12; ++i)
        colorier(f_.EtMois[i], i == index ? kOr : kSelecteurMois);
    f_.LblMois->setText(f_.EtMois[index]->property("nomMois").toString());
    // A day chosen in another month is no longer on screen: saving it would book a
    // day the user cannot see.
    if (mois_ != index)
        effacerDateRV();
    mois_ = index;
    FrmLabo::Lectures lectures(f_);
    Charger_Calendrier();
}

// Needs a month and an open store. The doctor is the selected LstMed text. The absence file's
// lines are joined with no separator, and only the first line of the caps file is read. The
// holidays for the year are split on ';'. One query returns the month's visits, each adding its
// day to joursVisites, and dessinerMois builds grille from all of this.
void AgendaUi::Charger_Calendrier()
{
    if (!mois_ || !f_.store)
        return;
    const QString ligne = texteSelectionne(f_.LstMed);
    MoisAffiche m;
    m.indexMois = *mois_;
    m.an = f_.CboAn->currentText();
    m.aujourdhui = aujourdhui();
    if (const auto abs = lireLignes(f_.fichierDonnees(nomFichierAbsences(ligne))))
        m.absences = abs->join(QString());
    // Reset before reading, so a doctor without a caps file does not inherit the previous doctor's
    // caps.
    plafonds = PlafondsJour{};
    if (const auto cap = lireLignes(f_.fichierDonnees(nomFichierPlafonds(ligne))); cap && !cap->isEmpty())
        plafonds = lirePlafonds(cap->first());
    m.plafonds = plafonds;
    JoursFeries = Jours_Feries(m.an).split(QLatin1Char(';'));

    // One query for the month, counted per day from its result.
    const QString mois = Numero_Mois(nomMoisCourant()).trimmed();
    for (const LigneVisite& v : f_.store->visitesMois(ligne.trimmed(), m.an, mois))
        m.joursVisites << v.jour;
    grille = dessinerMois(m);

    // One repaint for the whole month.
    f_.FG->setUpdatesEnabled(false);
    const QFont normal = f_.FG->font();
    QFont gras = normal;
    gras.setBold(true);
    for (int r = 0; r < 31; ++r)
        for (int c = 0; c < 5; ++c) {
            QTableWidgetItem* it = f_.FG->item(r, c);
            const Cellule& x = grille[r][c];
            it->setText(x.texte);
            // An invalid colour in a cell restores the default brush, clearing the previous
            // month's colour.
            it->setBackground(x.fond.isValid() ? QBrush(x.fond) : QBrush());
            it->setForeground(x.couleur.isValid() ? QBrush(x.couleur) : QBrush());
            it->setFont(x.gras ? gras : normal);
        }
    f_.FG->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- day rules

std::optional<AgendaUi::DateRV> AgendaUi::dateChoisie() const
{
    // The date counts only while the label still shows exactly its text. A cleared or different
    // label means no date.
    if (!dateRV_ || f_.LblDateRV->text().isEmpty() || f_.LblDateRV->text() != dateRV_->texte())
        return std::nullopt;
    return dateRV_;
}

void AgendaUi::effacerDateRV()
{
    dateRV_.reset();
    f_.LblDateRV->clear();
}

// From Agenda, booking mode needs a lab, a doctor and a month, asked for in that order. From any
// other mode the call returns to Agenda and drops the chosen date.
void AgendaUi::basculerModeRV()
{
    if (mode_ == Mode::Agenda) {
        if (!f_.laboChoisi()) {
            questionOk(QStringLiteral("Quel est le laboratoire concerné ?"));
        } else if (!f_.medecinChoisi()) {
            questionOk(QStringLiteral("Quel est le médecin concerné ?"));
        } else if (!mois_) {
            questionOk(QStringLiteral("Quel est le mois concerné ?"));
        } else {
            mode_ = Mode::Reservation;
            f_.CmdRV->setText(QStringLiteral("Voir Rendez-vous"));
            f_.CmdConnaitre->hide();
            f_.PctRV->show();
        }
    } else {
        mode_ = Mode::Agenda;
        f_.CmdRV->setText(QStringLiteral("Fixer Rendez-vous"));
        f_.CmdConnaitre->show();
        effacerDateRV();
        f_.PctRV->hide();
    }
    f_.focusSurCmdFoc();
}

// Rows beyond 0–30 and days with no text are ignored. Outside booking mode, a click shows that
// day's visitors for the doctor. In booking mode, the date is refused when the yearly allowance is
// 0 or the day is a holiday. A day whose cell is gold only brings a warning and is still chosen.
void AgendaUi::cliquerJour(int ligne)
{
    if (!mois_ || ligne < 0 || ligne > 30)
        return;
    const QString t = grille[ligne][1].texte;
    // A row after the month's last day is no day at all.
    if (t.isEmpty())
        return;
    const QString d = f_.medecinSelectionne();
    const QString mm = Numero_Mois(nomMoisCourant());
    const QString y = f_.CboAn->currentText();
    FrmLabo::Lectures lectures(f_);
    const auto visites = f_.store->visitesJour(d, t, mm, y);
    if (lectures.echec())
        return;
    if (mode_ != Mode::Reservation) {
        if (visites.empty())
            information(QStringLiteral("Pas de visiteur médical attendu le ") + t + "/" + mm + "/" + y +
                        QStringLiteral(".   "));
        else
            information(texteVisiteursDuJour(t, mm, y, visites));
        f_.focusSurCmdFoc();
        return;
    }
    // The allowance as the store holds it now: the label may come from a read that
    // failed, and a refusal must never rest on one.
    f_.laboratoires->lirePassage();
    if (lectures.echec())
        return;
    // The allowance is read from the label that lirePassage just refreshed.
    if (nombrePassages(f_.LblPass->text()) == 0) {
        critique(f_.laboSelectionne() + QStringLiteral(" est interdit de passage avec  ") + d + QStringLiteral(",\n") +
                     QStringLiteral("le nombre de passage annuel étant fixé à 0."),
                 QStringLiteral("Laboratoire refusé"));
        f_.afficherOnglet(2);
        f_.CmdPassage->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (grille[ligne][1].fond == kOr)
        information(QStringLiteral("Le nombre maximum de visiteurs est atteint pour cette journée !"));
    dateRV_ = DateRV{t, mm, y.trimmed()};
    f_.LblDateRV->setText(dateRV_->texte());
    // The holiday key is the first two characters of the day followed by the month number: day
    // "14" of month "07" gives "1407". It is compared with the first four characters of each
    // holiday entry, and the rest of the entry names the holiday.
    const QString cle = t.left(2) + mm;
    for (const QString& e : JoursFeries) {
        if (e.left(4) == cle) {
            critique(QStringLiteral("Le ") + f_.LblDateRV->text() + QStringLiteral(" est un jour férié !\n") + e.mid(4));
            effacerDateRV();
            break;
        }
    }
    f_.focusSurCmdFoc();
}

// ---------------------------------------------------------------- saving

bool AgendaUi::Verifier_Passages()
{
    const QString l = f_.laboSelectionne();
    const QString d = f_.medecinSelectionne();
    const QString y = dateRV_ ? dateRV_->an : f_.CboAn->currentText();
    const int n = f_.store->compterVisitesLaboMedecinAn(l, d, y);
    const auto p = f_.store->passage(l, d);
    nombreVu_ = n;
    const auto message = messagePassages(n, p ? p->passage : QString(), l, y);
    if (!message)
        return false;
    information(*message);
    return true;
}

// Checks run in this order: a date, a lab, a doctor, the yearly allowance (which the user may
// override), and an existing visit on the same day. The time is asked only when the preference is
// set. The store then rechecks under its lock. Each Erreur, Doublon or Enregistree ends the loop;
// any other result shows the message for the count found, and if the user agrees, accepte rises to
// that count and the booking is tried again.
void AgendaUi::enregistrerRV()
{
    const auto date = dateChoisie();
    if (!date) {
        effacerDateRV();
        information(QStringLiteral("Aucune date n'est fixée !"));
        f_.focusSurCmdFoc();
        return;
    }
    // A row without both names would be listed nowhere and could never be deleted.
    if (!f_.laboChoisi()) {
        questionOk(QStringLiteral("Quel est le laboratoire concerné ?"));
        f_.focusSurCmdFoc();
        return;
    }
    if (!f_.medecinChoisi()) {
        questionOk(QStringLiteral("Quel est le médecin concerné ?"));
        f_.focusSurCmdFoc();
        return;
    }
    HeureRV.clear();
    const QString l = f_.laboSelectionne();
    const QString d = f_.medecinSelectionne();
    const QString texteDate = date->texte();
    FrmLabo::Lectures lectures(f_);
    // How many visits the user agreed to go past; -1 while nothing was asked.
    int accepte = -1;
    const auto demanderPlafond = [&] {
        if (!question(QStringLiteral("Voulez-vous quand même enregistrer ce RV ?"))) {
            f_.focusSurCmdFoc();
            return false;
        }
        return true;
    };
    const auto signalerDoublon = [&] {
        critique(l + QStringLiteral(" a déjà un RV avec ") + d + QStringLiteral(" le  ") + texteDate);
        f_.focusSurCmdFoc();
    };
    const bool auDela = Verifier_Passages();
    if (lectures.echec())
        return;
    if (auDela) {
        if (!demanderPlafond())
            return;
        accepte = nombreVu_;
    }
    // The id is 0 and the time empty; the time is filled in once the window, if any, has closed.
    LigneVisite v{0, d, l, date->jour, date->mois, date->an, QString()};
    // Said before the time window, so that no time is typed for a visit refused anyway.
    const bool existe = f_.store->visiteExiste(v);
    if (lectures.echec())
        return;
    if (existe) {
        signalerDoublon();
        return;
    }
    if (f_.prefs.optionHeure) {
        FrmHeure fenetre(*f_.store, d, date->jour, date->mois, date->an, &f_);
        fenetre.exec();
        HeureRV = fenetre.HeureRV;
    }
    v.heure = HeureRV;
    // The checks above are made again under the write lock, after the time window has
    // closed: another workstation may have booked meanwhile. The second to save gets
    // the messages it would have had alone.
    for (;;) {
        const auto r = f_.store->reserverVisite(v, [&](int n, const QString& p) {
            // Passes when the count is one the user already accepted, or when it has no message.
            // For example, accepted at 5 but found at 6 asks again.
            return n <= accepte || !messagePassages(n, p, l, date->an);
        });
        if (r.etat == Store::Reservation::Etat::Enregistree)
            break;
        if (r.etat == Store::Reservation::Etat::Doublon) {
            signalerDoublon();
            return;
        }
        if (r.etat == Store::Reservation::Etat::Erreur) {
            f_.signalerErreurBase();
            return;
        }
        information(*messagePassages(r.nombre, r.passage, l, date->an));
        if (!demanderPlafond())
            return;
        accepte = r.nombre;
    }
    f_.rafraichirVisites();
    effacerDateRV();
    f_.focusSurCmdFoc();
}

// ---------------------------------------------------------------- lists

void AgendaUi::Charger_RV_Medecin()
{
    if (!f_.medecinChoisi() || !f_.store) {
        return;
    }
    const auto listes = construireListesMedecin(f_.store->visitesMedecin(f_.medecinSelectionne()), aujourdhui());
    // Signals are blocked while the list is refilled, so filling it does not run choisirRVJour.
    f_.LstRVJour->blockSignals(true);
    remplir(f_.LstRVJour, listes.jour);
    for (int i = 0; i < f_.LstRVJour->count(); ++i)
        f_.LstRVJour->item(i)->setToolTip(infobulleEntreeJour(f_.LstRVJour->item(i)->text()));
    f_.LstRVJour->blockSignals(false);
    remplir(f_.LstHist, listes.historique);
}

void AgendaUi::Charger_RV_Labo()
{
    if (!f_.store)
        return;
    const QString l = f_.laboSelectionne();
    const QString d = f_.medecinSelectionne();
    if (l.isEmpty() || d.isEmpty()) {
        f_.LstRV->clear();
        return;
    }
    // Each line keeps the number of the row it shows: the deletion takes that row,
    // whatever shape its stored date has.
    const auto entrees = entreesListeLabo(f_.store->visitesLaboMedecin(l, d));
    QStringList textes;
    for (const auto& e : entrees)
        textes << e.texte;
    remplir(f_.LstRV, textes);
    for (int i = 0; i < f_.LstRV->count() && i < int(entrees.size()); ++i)
        f_.LstRV->item(i)->setData(Qt::UserRole, entrees[std::size_t(i)].num);
}

void AgendaUi::supprimerRV(int ligne)
{
    const QListWidgetItem* it = f_.LstRV->item(ligne);
    if (!it)
        return;
    const QString e = it->text();
    const QString d = f_.medecinSelectionne();
    const QString l = f_.laboSelectionne();
    if (l.isEmpty()) {
        questionOk(QStringLiteral("Quel est le laboratoire concerné ?"));
        return;
    }
    if (d.isEmpty()) {
        questionOk(QStringLiteral("Quel est le médecin concerné ?"));
        return;
    }
    // The question defaults to No; an accidental double click deletes nothing without a
    // confirmation.
    if (!question(QStringLiteral("Supprimer le rendez vous du ") + e + QStringLiteral(" avec ") + d +
                      QStringLiteral(" ?   "),
                  Reponse::Non))
        return;
    FrmLabo::Lectures lectures(f_);
    // Deletes by the stored row number, limited to this lab and doctor. A failure with no store
    // error means the row is already gone. The lists are refreshed either way.
    if (!f_.store->supprimerVisiteNum(it->data(Qt::UserRole).toLongLong(), l, d)) {
        if (!f_.store->derniereErreur().isEmpty())
            f_.signalerErreurBase();
        else
            information(QStringLiteral("Ce rendez-vous n'existe plus : il a été supprimé depuis un autre poste."));
    }
    f_.rafraichirVisites();
}

void AgendaUi::choisirRVJour(int ligne)
{
    const QListWidgetItem* it = f_.LstRVJour->item(ligne);
    if (!it)
        return;
    // The date field is set to today before the lab is chosen and its products are loaded for the
    // visit.
    f_.DTP->setDate(aujourdhui());
    const QString n = laboDeEntreeJour(it->text());
    // Lab names in CboLs carry two leading spaces. A missing name gives -1, which leaves no item
    // selected.
    f_.CboLs->setCurrentIndex(f_.CboLs->findText(QStringLiteral("  ") + n, Qt::MatchExactly));
    const auto fiche = f_.store->laboParNom(n);
    const int trouve = fiche ? ligneDuNom(f_.LstLabo, fiche->labo) : -1;
    if (trouve >= 0) {
        if (f_.LstLabo->currentRow() != trouve || !f_.laboChoisi())
            f_.LstLabo->setCurrentRow(trouve);
        // Switches to tab 2 only when tab 1 is showing.
        if (f_.OngletCourant == 1)
            f_.afficherOnglet(2);
    }
    f_.Charger_Produits_Visite(n);
}

void AgendaUi::selectionnerJourPourLabo(const QString& labo)
{
    for (int i = 0; i < f_.LstRVJour->count(); ++i) {
        if (laboDeEntreeJour(f_.LstRVJour->item(i)->text()) == labo) {
            // The first entry for the lab is selected, and only when it is not already the
            // current, selected row, so no selection signal repeats.
            if (f_.LstRVJour->currentRow() != i || f_.LstRVJour->selectedItems().isEmpty())
                f_.LstRVJour->setCurrentRow(i);
            return;
        }
        f_.LstRVJour->selectionnerSansSignal(-1);
        f_.LstPr->clear();
    }
}

// ---------------------------------------------------------------- month overview

void AgendaUi::medecinChange()
{
    // Outside the overview, the grid reloads on the starting month MoisDepart; inside it, the list
    // is rebuilt for the new doctor.
    if (mode_ != Mode::Apercu) {
        Choisir_Mois(f_.MoisDepart);
    } else {
        reconstruireListe_ = true;
        voirRV();
    }
}

// Works as a toggle: called again in the overview without reconstruireListe_, it leaves the
// overview. Every exit clears reconstruireListe_ so the next plain call toggles again. Building
// the list hides the booking controls, drops the date label and shows tab 1.
void AgendaUi::voirRV()
{
    if (!f_.medecinChoisi()) {
        information(QStringLiteral("Sélectionnez un médecin."));
        reconstruireListe_ = false;
        return;
    }
    if (!mois_) {
        information(QStringLiteral("Sélectionnez un mois."));
        reconstruireListe_ = false;
        return;
    }
    if (mode_ == Mode::Apercu && !reconstruireListe_) {
        quitterListe();
        reconstruireListe_ = false;
        return;
    }
    f_.mnuVoirRV->setText(QStringLiteral("Revenir à l'agenda"));
    mode_ = Mode::Apercu;
    f_.PctListe->show();
    f_.CmdRV->hide();
    f_.CmdConnaitre->hide();
    f_.PctRV->hide();
    f_.CmdRV->setText(QStringLiteral("Fixer Rendez-vous"));
    f_.LblDateRV->clear();
    f_.afficherOnglet(1);
    // The month index becomes a two-digit number: index 2 gives "03".
    const QString mm = QStringLiteral("%1").arg(*mois_ + 1, 2, 10, QLatin1Char('0'));
    const QString y = f_.CboAn->currentText();
    const auto apercu =
        construireApercuMois(f_.store->visitesMois(f_.medecinSelectionne(), y, mm), nomMoisCourant(), y);
    remplir(f_.LstListe, apercu.entrees);
    f_.LblListe->setText(apercu.libelle);
    reconstruireListe_ = false;
}

void AgendaUi::quitterListe()
{
    // Returns to Agenda and restores the buttons and menu text that voirRV hid or changed; no date
    // is chosen after this.
    mode_ = Mode::Agenda;
    f_.LstListe->clear();
    f_.LblListe->clear();
    f_.PctListe->hide();
    f_.CmdRV->show();
    f_.CmdConnaitre->show();
    f_.mnuVoirRV->setVisible(true);
    f_.CmdRV->setText(QStringLiteral("Fixer Rendez-vous"));
    f_.mnuVoirRV->setText(QStringLiteral("Voir les RV d'un mois pour un médecin"));
}

} // namespace calvora
