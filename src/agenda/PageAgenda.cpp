#include "agenda/PageAgenda.h"

#include "agenda/CellulesGrille.h"
#include "agenda/FrmHeure.h"
#include "agenda/ListesRV.h"
#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "common/Horloge.h"
#include "pages/ListesUi.h"
#include "regles/Passages.h"
#include "pages/Contexte.h"
#include "doctors/Medecins.h"
#include "store/Preferences.h"
#include "store/RepertoireDonnees.h"
#include "store/Store.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QMimeData>
#include <QDropEvent>
#include <QDataStream>
#include <QToolButton>

namespace calvora {

namespace {
void colorier(QWidget* w, const QColor& c)
{
    // A new palette, even an equal one, makes the label polish and repaint itself.
    if (w->palette().color(QPalette::Window) == c)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}
} // namespace

PageAgenda::PageAgenda(Contexte& c, QWidget* parent) : QWidget(parent), c_(c)
{
    setObjectName(QStringLiteral("PctTab_0"));

    auto* l = new QHBoxLayout(this);

    auto* gauche = gauche_ = new QVBoxLayout;
    choixMois_ = new QVBoxLayout;
    gauche->addLayout(choixMois_);
    auto* ligneAn = new QHBoxLayout;
    ligneAn->addWidget(new QLabel(QStringLiteral("Année"), this));
    CboAn = nomme(new QComboBox(this), "CboAn");
    ligneAn->addWidget(CboAn);
    ligneAn->addStretch(1);
    choixMois_->addLayout(ligneAn);

    static const char* legendes[12] = {"Jan",  "Fev",  "Mars", "Avr", "Mai", "Juin",
                                       "Juil", "Août", "Sept", "Oct", "Nov", "Dec"};
    auto* mois = grilleMois_ = new QGridLayout;
    mois->setSpacing(3);
    for (int i = 0; i < 12; ++i) {
        auto* e = new EtiquetteCliquable(QString::fromUtf8(legendes[i]), this);
        e->setObjectName(QStringLiteral("EtMois_%1").arg(i));
        // The full name is what the code reads; the caption is only shown.
        e->setProperty("nomMois", kNomsMois[i]);
        e->setAlignment(Qt::AlignCenter);
        e->setFrameShape(QFrame::Box);
        e->setMinimumSize(44, 24);
        e->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        e->setAutoFillBackground(true);
        e->setCursor(Qt::PointingHandCursor);
        EtMois[i] = e;
        mois->addWidget(e, i / 6, i % 6);
    }
    choixMois_->addLayout(mois);
    LblMois = nomme(new QLabel(this), "LblMois");
    QFont fm = LblMois->font();
    fm.setPointSize(fm.pointSize() + 3);
    fm.setBold(true);
    LblMois->setFont(fm);
    LblMois->setAlignment(Qt::AlignCenter);
    LblMois->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    choixMois_->addWidget(LblMois);

    FG = nomme(new QTableWidget(31, 5, this), "FG");
    FG->horizontalHeader()->hide();
    FG->verticalHeader()->hide();
    FG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FG->setSelectionMode(QAbstractItemView::NoSelection);
    FG->setFocusPolicy(Qt::NoFocus);
    FG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FG->setItemDelegate(new DelegueCellulesMemorisees(FG));
    gauche->addWidget(FG, 1, Qt::AlignHCenter);
    gauche->addStretch(0);
    l->addLayout(gauche, 3);

    auto* droite = droite_ = new QVBoxLayout;
    LblMed = nomme(new EtiquetteDonnee(QStringLiteral("Sélectionnez un médecin"), this), "LblMed");
    QFont fmed = LblMed->font();
    fmed.setPointSize(fmed.pointSize() + 2);
    fmed.setBold(true);
    LblMed->setFont(fmed);
    LblMed->setAlignment(Qt::AlignCenter);
    LblMed->setWordWrap(true);
    droite->addWidget(LblMed);
    CmdRV = nomme(new QPushButton(QStringLiteral("Fixer Rendez-vous"), this), "CmdRV");
    droite->addWidget(CmdRV);
    CmdConnaitre = nomme(new QPushButton(QStringLiteral("Rendez-vous d'une journée"), this), "CmdConnaitre");
    CmdConnaitre->setMinimumHeight(41);
    droite->addWidget(CmdConnaitre);

    PctRV = nomme(new QFrame(this), "PctRV");
    PctRV->setFrameShape(QFrame::StyledPanel);
    auto* rv = new QVBoxLayout(PctRV);
    auto* clic = new QLabel(QStringLiteral("Cliquez sur la date"), PctRV);
    clic->setAlignment(Qt::AlignCenter);
    rv->addWidget(clic);
    LblDateRV = nomme(new QLabel(PctRV), "LblDateRV");
    LblDateRV->setAlignment(Qt::AlignCenter);
    LblDateRV->setFrameShape(QFrame::Panel);
    LblDateRV->setFrameShadow(QFrame::Sunken);
    LblDateRV->setMinimumHeight(22);
    rv->addWidget(LblDateRV);
    CmdEnr = nomme(new QPushButton(QStringLiteral("Enregistrer"), PctRV), "CmdEnr");
    CmdAnn = nomme(new QPushButton(QStringLiteral("Annuler"), PctRV), "CmdAnn");
    rv->addWidget(CmdEnr);
    rv->addWidget(CmdAnn);
    PctRV->hide();
    droite->addWidget(PctRV);

    PctListe = nomme(new QFrame(this), "PctListe");
    PctListe->setFrameShape(QFrame::StyledPanel);
    auto* li = new QVBoxLayout(PctListe);
    LblMedListe = nomme(new EtiquetteDonnee(PctListe), "LblMedListe");
    LblMedListe->setAlignment(Qt::AlignCenter);
    li->addWidget(LblMedListe);
    LblListe = nomme(new EtiquetteDonnee(PctListe), "LblListe");
    LblListe->setWordWrap(true);
    li->addWidget(LblListe);
    LstListe = nomme(new QListWidget(PctListe), "LstListe");
    li->addWidget(LstListe, 1);
    CmdListeQuitte = nomme(new QPushButton(QStringLiteral("Revenir à l'agenda ..."), PctListe), "CmdListeQuitte");
    li->addWidget(CmdListeQuitte);
    PctListe->hide();
    droite->addWidget(PctListe, 1);
    droite->addStretch(0);
    l->addLayout(droite, 2);

    LstListe->setUniformItemSizes(true);

    connect(CboAn, &QComboBox::activated, this, [this] { changerAnnee(); });
    for (int i = 0; i < 12; ++i) {
        colorier(EtMois[i], kSelecteurMois);
        connect(EtMois[i], &EtiquetteCliquable::clique, this, [this, i] {
            // One message for the grid and the overview read together.
            Lectures lectures(c_);
            Choisir_Mois(i);
            if (mode_ == Mode::Apercu) {
                reconstruireListe_ = true;
                voirRV();
            }
        });
    }
    connect(FG, &QTableWidget::cellClicked, this, [this](int ligne, int) { cliquerJour(ligne); });
    // A visit of today's list dragged onto a day moves it there; the grid takes nothing
    // else (its own drop would write the dragged text into its cells).
    FG->viewport()->setAcceptDrops(true);
    FG->viewport()->installEventFilter(this);
    connect(CmdRV, &QPushButton::clicked, this, [this] { basculerModeRV(); });
    connect(CmdConnaitre, &QPushButton::clicked, this, [this] {
        information(QStringLiteral("Clickez sur la date choisie, dans le calendrier."));
        c_.rendreFocus();
    });
    connect(CmdAnn, &QPushButton::clicked, this, [this] {
        effacerDateRV();
        c_.rendreFocus();
    });
    connect(CmdEnr, &QPushButton::clicked, this, [this] { enregistrerRV(); });
    connect(CmdListeQuitte, &QPushButton::clicked, this, [this] { quitterListe(); });
}

// ---------------------------------------------------------------- grid

void PageAgenda::preparerGrille(double echelleX, double echelleY)
{
    // Twips to pixels: 15 twips a pixel at 96 dots per inch. A cell is never smaller
    // than its longest text in the grid's font, whatever the screen.
    QFont gras = FG->font();
    gras.setBold(true);
    const QFontMetrics fm(gras);
    const double facteur = std::min(echelleY, 1.58);
    const int hauteur = std::max({16, int(240 * facteur / 15), fm.height() + 2});
    // The rows share the grid's height, down to the height of their text: the whole
    // month shows without scrolling as long as the window holds 31 lines of text.
    FG->verticalHeader()->setMinimumSectionSize(fm.height());
    FG->verticalHeader()->setDefaultSectionSize(hauteur);
    FG->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A window lower than the drawing (a laptop's screen) cannot hold the months above
    // a whole month: they go to the top of the right-hand column, beside the grid.
    if (echelleY < 1 && gauche_->indexOf(choixMois_) >= 0) {
        gauche_->removeItem(choixMois_);
        choixMois_->setParent(nullptr);
        droite_->insertLayout(0, choixMois_);
        droite_->insertSpacing(1, 6);
        // Three rows of four: the column stays narrow enough for a narrow window.
        for (auto* e : EtMois)
            grilleMois_->removeWidget(e);
        for (int i = 0; i < 12; ++i)
            grilleMois_->addWidget(EtMois[i], i / 4, i % 4);
    }
    const int largeurs[5] = {1390, 550, 600, 700, 1300};
    const QString plusLongs[5] = {QStringLiteral("  Abs - mercredi"), QStringLiteral("00"), QStringLiteral("janv."),
                                  QStringLiteral("0000"), QStringLiteral("00    labo(s)")};
    int total = 0;
    for (int c = 0; c < 5; ++c) {
        const int l = std::max(int(largeurs[c] * echelleX / 15), fm.horizontalAdvance(plusLongs[c]) + 14);
        FG->setColumnWidth(c, l);
        total += l;
    }
    // The whole month when the window is tall enough; a scroll bar otherwise.
    const int cadre = 2 * FG->frameWidth();
    FG->setFixedWidth(total + cadre + FG->verticalScrollBar()->sizeHint().width());
    FG->setMaximumHeight(31 * hauteur + cadre);
    FG->setMinimumHeight(10 * hauteur);
    for (int r = 0; r < 31; ++r)
        for (int c = 0; c < 5; ++c) {
            auto* it = new QTableWidgetItem;
            it->setTextAlignment(c == 0 ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                        : Qt::Alignment(Qt::AlignCenter));
            FG->setItem(r, c, it);
        }
}

QString PageAgenda::annee() const
{
    return CboAn->currentText();
}

void PageAgenda::afficherMedecin(const QString& nom)
{
    // The day chosen for booking was for the previous doctor.
    LblDateRV->clear();
    LblMed->setText(nom);
    LblMedListe->setText(nom);
}

void PageAgenda::medecinRetire()
{
    LblMed->setText(QStringLiteral("Sélectionnez un médecin"));
    changerAnnee();
}

void PageAgenda::remplirAnnees()
{
    const int an = aujourdhui().year();
    CboAn->clear();
    for (int i = 0; i < 4; ++i)
        CboAn->addItem(QString::number(an + i));
    CboAn->setCurrentIndex(0);
    changerAnnee();
}

void PageAgenda::effacerGrille()
{
    grille_ = Grille{};
    for (int r = 0; r < 31; ++r)
        for (int c = 0; c < 5; ++c) {
            QTableWidgetItem* it = FG->item(r, c);
            if (!it)
                continue;
            it->setText(QString());
            it->setBackground(QBrush());
            it->setForeground(QBrush());
            QFont fo = FG->font();
            it->setFont(fo);
        }
}

void PageAgenda::changerAnnee()
{
    for (auto* e : EtMois)
        colorier(e, kSelecteurMois);
    mois_.reset();
    LblMois->clear();
    effacerGrille();
    LstListe->clear();
    LblListe->clear();
    CmdRV->setText(QStringLiteral("Fixer Rendez-vous"));
    if (mode_ != Mode::Apercu)
        CmdConnaitre->show();
    LblDateRV->clear();
    PctRV->hide();
    // Out of booking (the panel is gone); an overview stays one until it is left.
    if (mode_ == Mode::Reservation)
        mode_ = Mode::Agenda;
}

QString PageAgenda::nomMoisCourant() const
{
    return mois_ && *mois_ >= 0 && *mois_ < 12 ? kNomsMois[*mois_] : QString();
}

void PageAgenda::Choisir_Mois(int index)
{
    if (!c_.medecinChoisi()) {
        information(QStringLiteral("Sélectionnez un médecin ! "));
        return;
    }
    for (int i = 0; i < 12; ++i)
        colorier(EtMois[i], i == index ? kOr : kSelecteurMois);
    LblMois->setText(EtMois[index]->property("nomMois").toString());
    // A day chosen in another month is no longer on screen: saving it would book a
    // day the user cannot see.
    if (mois_ != index)
        effacerDateRV();
    mois_ = index;
    Lectures lectures(c_);
    Charger_Calendrier();
}

void PageAgenda::Charger_Calendrier()
{
    if (!mois_ || !c_.base())
        return;
    const QString ligne = c_.ligneMedecin();
    MoisAffiche m;
    m.indexMois = *mois_;
    m.an = CboAn->currentText();
    m.aujourdhui = aujourdhui();
    // Taken before the reads: a change made in between is drawn at the next look.
    fichiersLus_ = fichiersDuMedecin(ligne);
    QStringList echecs;
    const auto abs = lireLignesSiPresent(c_.fichierDonnees(nomFichierAbsences(ligne)));
    if (abs.ok())
        m.absences = abs->join(QString());
    else
        echecs << abs.erreur();
    // No caps file is a cap of 0 every day; a file that cannot be read is no cap known.
    plafonds_ = PlafondsJour{};
    const auto cap = lireLignesSiPresent(c_.fichierDonnees(nomFichierPlafonds(ligne)));
    if (!cap.ok())
        echecs << cap.erreur();
    else if (!cap->isEmpty())
        plafonds_ = lirePlafonds(cap->first());
    m.plafonds = plafonds_;
    m.plafondsLus = cap.ok();
    joursFeries_ = Jours_Feries(m.an).split(QLatin1Char(';'));

    // One query for the month, counted per day from its result. A failed query is said
    // by the command's Lectures; the grid shows no count rather than zeros.
    const QString mois = Numero_Mois(nomMoisCourant()).trimmed();
    const auto visites = c_.base()->compterVisitesParJour(ligne.trimmed(), m.an, mois);
    m.visitesLues = visites.ok();
    if (visites.ok())
        for (const auto& [jour, nombre] : *visites)
            for (int i = 0; i < nombre; ++i)
                m.joursVisites << jour;
    grille_ = dessinerMois(m);

    // One repaint for the whole month.
    FG->setUpdatesEnabled(false);
    const QFont normal = FG->font();
    QFont gras = normal;
    gras.setBold(true);
    for (int r = 0; r < 31; ++r)
        for (int c = 0; c < 5; ++c) {
            QTableWidgetItem* it = FG->item(r, c);
            const Cellule& x = grille_[r][c];
            it->setText(x.texte);
            it->setBackground(x.fond.isValid() ? QBrush(x.fond) : QBrush());
            it->setForeground(x.couleur.isValid() ? QBrush(x.couleur) : QBrush());
            it->setFont(x.gras ? gras : normal);
        }
    FG->setUpdatesEnabled(true);

    // A file that cannot be read is said once, not again at each look of the window
    // while it stays so.
    for (const QString& e : echecs)
        if (!lecturesSignalees_.contains(e))
            critique(e);
    lecturesSignalees_ = echecs;
}

namespace {
// The first line's text a list dragged (Qt's own item list format).
QString ligneGlissee(const QMimeData* m)
{
    static const QString format = QStringLiteral("application/x-qabstractitemmodeldatalist");
    if (!m || !m->hasFormat(format))
        return {};
    QByteArray octets = m->data(format);
    QDataStream flux(&octets, QIODevice::ReadOnly);
    int ligne = 0, colonne = 0;
    QMap<int, QVariant> roles;
    flux >> ligne >> colonne >> roles;
    return flux.status() == QDataStream::Ok ? roles.value(Qt::DisplayRole).toString() : QString();
}
} // namespace

bool PageAgenda::eventFilter(QObject* o, QEvent* e)
{
    if (o != FG->viewport())
        return QWidget::eventFilter(o, e);
    if (e->type() != QEvent::DragEnter && e->type() != QEvent::DragMove && e->type() != QEvent::Drop)
        return QWidget::eventFilter(o, e);
    auto* d = static_cast<QDropEvent*>(e);
    const QString ligne = ligneGlissee(d->mimeData());
    const int rang = FG->rowAt(d->position().toPoint().y());
    const bool jour = mois_ && rang >= 0 && rang < 31 && !grille_[rang][1].texte.isEmpty();
    if (ligne.isEmpty() || (e->type() != QEvent::DragEnter && !jour)) {
        d->ignore();
        return true;
    }
    d->setDropAction(Qt::MoveAction);
    d->accept();
    if (e->type() == QEvent::Drop)
        emit rendezVousDepose(ligne, QDate(CboAn->currentText().trimmed().toInt(), *mois_ + 1,
                                           grille_[rang][1].texte.toInt()));
    return true;
}

// ---------------------------------------------------------------- day rules

std::optional<PageAgenda::DateRV> PageAgenda::dateChoisie() const
{
    if (!dateRV_ || LblDateRV->text().isEmpty() || LblDateRV->text() != dateRV_->texte())
        return std::nullopt;
    return dateRV_;
}

void PageAgenda::effacerDateRV()
{
    dateRV_.reset();
    LblDateRV->clear();
}

void PageAgenda::basculerModeRV()
{
    if (mode_ == Mode::Agenda) {
        if (!c_.laboChoisi()) {
            questionOk(QStringLiteral("Quel est le laboratoire concerné ?"));
        } else if (!c_.medecinChoisi()) {
            questionOk(QStringLiteral("Quel est le médecin concerné ?"));
        } else if (!mois_) {
            questionOk(QStringLiteral("Quel est le mois concerné ?"));
        } else {
            mode_ = Mode::Reservation;
            CmdRV->setText(QStringLiteral("Voir Rendez-vous"));
            CmdConnaitre->hide();
            PctRV->show();
        }
    } else {
        mode_ = Mode::Agenda;
        CmdRV->setText(QStringLiteral("Fixer Rendez-vous"));
        CmdConnaitre->show();
        effacerDateRV();
        PctRV->hide();
    }
    c_.rendreFocus();
}

void PageAgenda::cliquerJour(int ligne)
{
    if (!mois_ || ligne < 0 || ligne > 30)
        return;
    const QString t = grille_[ligne][1].texte;
    // A row after the month's last day is no day at all.
    if (t.isEmpty())
        return;
    const QString d = c_.medecinSelectionne();
    const QString mm = Numero_Mois(nomMoisCourant());
    const QString y = CboAn->currentText();
    Lectures lectures(c_);
    const auto lues = c_.base()->visitesJour(d, t, mm, y);
    if (!lues.ok())
        return;
    const auto& visites = *lues;
    if (mode_ != Mode::Reservation) {
        if (visites.empty())
            information(QStringLiteral("Pas de visiteur médical attendu le ") + t + "/" + mm + "/" + y +
                        QStringLiteral(".   "));
        else
            information(texteVisiteursDuJour(t, mm, y, visites));
        c_.rendreFocus();
        return;
    }
    // The allowance as the store holds it now: the label may come from a read that
    // failed, and a refusal must never rest on one.
    emit passageARelire();
    const auto lu = c_.base()->passage(c_.laboSelectionne(), d);
    if (!lu.ok() || lectures.echec())
        return;
    const auto& passage = *lu;
    if (nombrePassages(passage && !passage->passage.isEmpty() ? passage->passage : QStringLiteral("0")) == 0) {
        critique(messageLaboRefuse(c_.laboSelectionne(), d), QStringLiteral("Laboratoire refusé"));
        emit montrerPassages();
        return;
    }
    if (grille_[ligne][1].fond == kOr)
        information(QStringLiteral("Le nombre maximum de visiteurs est atteint pour cette journée !"));
    dateRV_ = DateRV{t, mm, y.trimmed()};
    LblDateRV->setText(dateRV_->texte());
    const QString cle = t.left(2) + mm;
    for (const QString& e : joursFeries_) {
        if (e.left(4) == cle) {
            critique(messageJourFerie(LblDateRV->text(), e.mid(4)));
            effacerDateRV();
            break;
        }
    }
    c_.rendreFocus();
}

// ---------------------------------------------------------------- saving

bool PageAgenda::Verifier_Passages()
{
    const QString l = c_.laboSelectionne();
    const QString d = c_.medecinSelectionne();
    const QString y = dateRV_ ? dateRV_->an : CboAn->currentText();
    const auto n = c_.base()->compterVisitesLaboMedecinAn(l, d, y);
    const auto p = c_.base()->passage(l, d);
    // No message drawn from a read that failed: the caller's Lectures says the failure
    // and the caller stops.
    if (!n.ok() || !p.ok())
        return false;
    nombreVu_ = *n;
    const auto message = messagePassages(*n, *p ? (*p)->passage : QString(), l, y);
    if (!message)
        return false;
    information(*message);
    return true;
}

void PageAgenda::enregistrerRV()
{
    const auto date = dateChoisie();
    if (!date) {
        effacerDateRV();
        information(QStringLiteral("Aucune date n'est fixée !"));
        c_.rendreFocus();
        return;
    }
    // A row without both names would be listed nowhere and could never be deleted.
    if (!c_.laboChoisi()) {
        questionOk(QStringLiteral("Quel est le laboratoire concerné ?"));
        c_.rendreFocus();
        return;
    }
    if (!c_.medecinChoisi()) {
        questionOk(QStringLiteral("Quel est le médecin concerné ?"));
        c_.rendreFocus();
        return;
    }
    const QString l = c_.laboSelectionne();
    const QString d = c_.medecinSelectionne();
    const QString texteDate = date->texte();
    Lectures lectures(c_);
    // How many visits the user agreed to go past; -1 while nothing was asked.
    int accepte = -1;
    const auto demanderPlafond = [&] {
        if (!question(QStringLiteral("Voulez-vous quand même enregistrer ce RV ?"))) {
            c_.rendreFocus();
            return false;
        }
        return true;
    };
    const auto signalerDoublon = [&] {
        critique(messageDoublon(l, d, texteDate));
        c_.rendreFocus();
    };
    const bool auDela = Verifier_Passages();
    if (lectures.echec())
        return;
    if (auDela) {
        if (!demanderPlafond())
            return;
        accepte = nombreVu_;
    }
    LigneVisite v{0, d, l, date->jour, date->mois, date->an, QString()};
    // Said before the time window, so that no time is typed for a visit refused anyway.
    const auto existe = c_.base()->visiteExiste(v);
    if (!existe.ok())
        return;
    if (*existe) {
        signalerDoublon();
        return;
    }
    if (c_.preferences().optionHeure) {
        FrmHeure fenetre(*c_.base(), d, date->jour, date->mois, date->an, c_.fenetre());
        // The day's bookings it shows could not be read: no time is asked for a visit
        // that will not be saved.
        if (lectures.echec())
            return;
        fenetre.exec();
        v.heure = fenetre.HeureRV;
    }
    // The checks above are made again under the write lock, after the time window has
    // closed: another workstation may have booked meanwhile. The second to save gets
    // the messages it would have had alone.
    for (;;) {
        const auto r = c_.base()->reserverVisite(
            v, [&](int n, const QString& p) { return n <= accepte || !messagePassages(n, p, l, date->an); },
            [&] {
                // A read that fails answers "gone" here, and the reservation fails on the
                // error it left: it is told as such, never as a removal.
                const auto labo = c_.base()->laboParNom(l);
                return labo.ok() && labo->has_value() && medecinInscrit(c_.repertoireDonnees(), d);
            });
        if (r.etat == Store::Reservation::Etat::Enregistree)
            break;
        if (r.etat == Store::Reservation::Etat::Disparu) {
            information(QStringLiteral("Le laboratoire %1 ou le médecin %2 a été supprimé ou renommé sur un autre "
                                       "poste : le rendez-vous n'a pas été enregistré.\n\nLes listes vont être mises "
                                       "à jour ; choisissez de nouveau le laboratoire et le médecin.")
                            .arg(l, d));
            emit autresPostesAVoir();
            return;
        }
        if (r.etat == Store::Reservation::Etat::Doublon) {
            signalerDoublon();
            return;
        }
        if (r.etat == Store::Reservation::Etat::Erreur) {
            c_.signalerErreurBase();
            return;
        }
        information(*messagePassages(r.nombre, r.passage, l, date->an));
        if (!demanderPlafond())
            return;
        accepte = r.nombre;
    }
    emit visitesChangees();
    effacerDateRV();
    c_.rendreFocus();
}

// ---------------------------------------------------------------- month overview

void PageAgenda::medecinChange(const QDate& depart)
{
    if (mode_ != Mode::Apercu) {
        if (mois_) {
            Choisir_Mois(*mois_);
            return;
        }
        // The start's month drawn in another year would be a month nobody chose.
        const int an = CboAn->findText(QString::number(depart.year()));
        if (an >= 0)
            CboAn->setCurrentIndex(an);
        Choisir_Mois(depart.month() - 1);
    } else {
        reconstruireListe_ = true;
        voirRV();
    }
}

void PageAgenda::voirRV()
{
    if (!c_.medecinChoisi()) {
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
    Lectures lectures(c_);
    emit apercuOuvert(true);
    mode_ = Mode::Apercu;
    // What the panel replaces goes first and the panel is filled before it shows, so
    // the page is laid out once and the list is drawn once, at its final size.
    CmdRV->hide();
    CmdConnaitre->hide();
    PctRV->hide();
    CmdRV->setText(QStringLiteral("Fixer Rendez-vous"));
    LblDateRV->clear();
    c_.afficherOnglet(1);
    // Another month's or doctor's overview must not stay under this caption.
    if (!remplirApercu()) {
        LstListe->clear();
        LblListe->clear();
    }
    PctListe->show();
    reconstruireListe_ = false;
}

bool PageAgenda::remplirApercu()
{
    const QString mm = QStringLiteral("%1").arg(*mois_ + 1, 2, 10, QLatin1Char('0'));
    const QString y = CboAn->currentText();
    const auto visites = c_.base()->visitesMois(c_.medecinSelectionne(), y, mm);
    if (!visites.ok())
        return false;
    const auto apercu = construireApercuMois(*visites, nomMoisCourant(), y);
    remplir(LstListe, apercu.entrees);
    LblListe->setText(apercu.libelle);
    return true;
}

void PageAgenda::suivreAutresPostes()
{
    Charger_Calendrier();
    if (mode_ == Mode::Apercu && mois_ && c_.medecinChoisi() && c_.base())
        remplirApercu(); // what could not be read again stays as it was shown
}

PageAgenda::FichiersLus PageAgenda::fichiersDuMedecin(const QString& ligne) const
{
    return {ligne, empreinte(c_.fichierDonnees(nomFichierAbsences(ligne))),
            empreinte(c_.fichierDonnees(nomFichierPlafonds(ligne)))};
}

void PageAgenda::suivreFichiersMedecin()
{
    if (!mois_ || !c_.medecinChoisi() || !c_.base())
        return;
    if (fichiersDuMedecin(c_.ligneMedecin()) != fichiersLus_)
        suivreAutresPostes();
}

void PageAgenda::quitterListe()
{
    mode_ = Mode::Agenda;
    LstListe->clear();
    LblListe->clear();
    PctListe->hide();
    CmdRV->show();
    CmdConnaitre->show();
    CmdRV->setText(QStringLiteral("Fixer Rendez-vous"));
    emit apercuOuvert(false);
}

} // namespace calvora
