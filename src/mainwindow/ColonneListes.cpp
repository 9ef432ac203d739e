#include "mainwindow/ColonneListes.h"

#include "agenda/DeplacementRV.h"

#include "agenda/ListesRV.h"
#include "pages/Contexte.h"
#include "common/Dialogues.h"
#include "common/Horloge.h"
#include "pages/ListesUi.h"
#include "pages/ModeleLignes.h"
#include "common/Tri.h"
#include "doctors/Medecins.h"
#include "labs/FrmDM.h"
#include "store/Store.h"

#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace calvora {

ColonneListes::ColonneListes(Contexte& c, QWidget* parent) : QWidget(parent), c_(c)
{
    setObjectName(QStringLiteral("colonneListes"));
    setFixedWidth(250);
    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(2);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(titreSection(QStringLiteral("  Médecins"), this));
    LstMed = nomme(new ListeChoix(this), "LstMed");
    colonne->addWidget(LstMed, 2);
    auto* ligneLabos = new QHBoxLayout;
    ligneLabos->setSpacing(2);
    ligneLabos->addWidget(titreSection(QStringLiteral("  Laboratoires"), this), 1);
    CmdR = nomme(new QToolButton(this), "CmdR");
    CmdR->setText(QStringLiteral("R"));
    CmdR->setToolTip(QStringLiteral("Recherche rapide"));
    CmdRL_VM = nomme(new QToolButton(this), "CmdRL_VM");
    CmdRL_VM->setText(QStringLiteral("VM"));
    ligneLabos->addWidget(CmdR);
    ligneLabos->addWidget(CmdRL_VM);
    colonne->addLayout(ligneLabos);
    LstLabo = nomme(new ListeChoix(this), "LstLabo");
    // A practice's thousands of laboratories: not each line measured at the first paint.
    new LignesDeMemeTaille(LstLabo);
    colonne->addWidget(LstLabo, 4);
    LblRVJ = titreSection(QStringLiteral("  Rendez-vous du jour"), this);
    LblRVJ->setObjectName(QStringLiteral("LblRVJ"));
    LblRVJ->setStyleSheet(QStringLiteral("QLabel#LblRVJ { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                         "stop:0 #2d5f8b, stop:1 #8fb3d3); color: white; font-weight: bold; "
                                         "padding: 3px; }"));
    colonne->addWidget(LblRVJ);
    LstRVJour = nomme(new ListeChoix(this), "LstRVJour");
    colonne->addWidget(LstRVJour, 2);
    colonne->addWidget(titreSection(QStringLiteral("  Historique des rendez-vous"), this));
    LstHist = nomme(new ListeLongue(this), "LstHist");
    historique_ = new ModeleLignes(this);
    LstHist->setModel(historique_);
    LstHist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    colonne->addWidget(LstHist, 3);
    // One line per entry: the lists need not measure each line, which for a long
    // history is most of the time a refill takes.
    LstHist->setUniformItemSizes(true);
    LstRVJour->setUniformItemSizes(true);
    // Laboratories' long names often differ only at their end ("... Sud-Ouest 07"): a
    // line too long for the column is cut in its middle, and read whole in its tooltip.
    for (QListView* l : {static_cast<QListView*>(LstLabo), static_cast<QListView*>(LstRVJour), static_cast<QListView*>(LstHist)})
        lignesALaLargeur(l);
    historique_->setInfobulles(true);

    connect(LstMed, &ListeChoix::choisie, this, &ColonneListes::medecinChoisiSignal);
    connect(LstMed, &QListWidget::itemDoubleClicked, this, &ColonneListes::medecinASupprimer);
    connect(LstLabo, &ListeChoix::choisie, this, &ColonneListes::laboChoisiSignal);
    connect(LstLabo, &ListeChoix::pressee, this, [this](int ligne, Qt::MouseButton) { indexLaboSouris_ = ligne; });
    connect(LstLabo, &QListWidget::itemDoubleClicked, this, [this] {
        if (const QListWidgetItem* it = LstLabo->item(indexLaboSouris_))
            if (const auto num = numDe(it))
                emit laboASupprimer(*num, it->text().trimmed());
    });
    connect(LstRVJour, &ListeChoix::choisie, this, [this](int ligne) {
        if (const QListWidgetItem* it = LstRVJour->item(ligne))
            emit visiteDuJourChoisie(laboDeEntreeJour(it->text()));
    });
    ajouterActionDeplacer(LstRVJour, [this] {
        if (const QListWidgetItem* it = LstRVJour->currentItem())
            deplacerVisiteDuJour(it->text());
    });
    // A line dragged onto a day of the month grid moves that visit there.
    LstRVJour->setDragEnabled(true);
    LstRVJour->setDragDropMode(QAbstractItemView::DragOnly);
    connect(CmdR, &QToolButton::clicked, this, &ColonneListes::Recherche_Rapide);
    connect(CmdRL_VM, &QToolButton::clicked, this, &ColonneListes::Chercher_Par_Delegue);
}

QString ColonneListes::medecinSelectionne() const
{
    return texteSelectionne(LstMed).trimmed();
}

QString ColonneListes::laboSelectionne() const
{
    return texteSelectionne(LstLabo).trimmed();
}

QString ColonneListes::ligneMedecin() const
{
    return texteSelectionne(LstMed);
}

bool ColonneListes::medecinChoisi() const
{
    return !LstMed->selectedItems().isEmpty();
}

bool ColonneListes::laboChoisi() const
{
    return !LstLabo->selectedItems().isEmpty();
}

namespace {
// The names a list shows, without the margin its lines have.
QStringList nomsDe(const QListWidget* l)
{
    QStringList r;
    for (const QString& ligne : lignesDe(l))
        r << ligne.trimmed();
    return r;
}
} // namespace

QStringList ColonneListes::medecins() const
{
    return nomsDe(LstMed);
}

QStringList ColonneListes::labos() const
{
    return nomsDe(LstLabo);
}

int ColonneListes::ligneDuLabo(const QString& nom) const
{
    return ligneDuNom(LstLabo, nom);
}

std::optional<qint64> ColonneListes::numLaboSelectionne() const
{
    const auto choisies = LstLabo->selectedItems();
    return choisies.isEmpty() ? std::nullopt : numDe(choisies.first());
}

int ColonneListes::ligneLaboCourante() const
{
    return LstLabo->currentRow();
}

int ColonneListes::ligneMedecinCourante() const
{
    return LstMed->currentRow();
}

void ColonneListes::afficherDate(const QDate& jour)
{
    LblRVJ->setText(QStringLiteral("Rendez-vous du jour : ") + jour.toString(QStringLiteral("dd/MM/yyyy")));
}

bool ColonneListes::remplirMedecins()
{
    const bool present = QFileInfo::exists(c_.fichierDonnees(kFichierMedecins));
    const auto lignes = lireMedecins(c_.repertoireDonnees());
    if (!lignes.ok()) {
        // Said, and the list left as it is: emptied, it would pass for a practice
        // without doctors.
        critique(lignes.erreur());
        return true;
    }
    remplirMedecins(*lignes);
    return present;
}

void ColonneListes::remplirMedecins(const QStringList& lignesFichier)
{
    LstMed->clear();
    for (const QString& l : lignesFichier)
        insererTrie(LstMed, calvora::ligneMedecin(l));
}

bool ColonneListes::suivreMedecins()
{
    // A file gone or unreadable leaves the list as it is.
    if (!QFileInfo::exists(c_.fichierDonnees(kFichierMedecins)))
        return true;
    const auto lignes = lireMedecins(c_.repertoireDonnees());
    if (!lignes.ok())
        return true;
    const auto choix = LstMed->selectedItems();
    const QString choisi = choix.isEmpty() ? QString() : choix.first()->text();
    const int haut = LstMed->verticalScrollBar()->value();
    {
        const QSignalBlocker silence(LstMed);
        remplirMedecins(*lignes);
    }
    LstMed->verticalScrollBar()->setValue(haut);
    if (choisi.isEmpty())
        return true;
    const auto trouves = LstMed->findItems(choisi, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (trouves.isEmpty())
        return false;
    LstMed->selectionnerSansSignal(LstMed->row(trouves.first()));
    return true;
}

void ColonneListes::remplirLabos(const Numerotees& noms)
{
    // Filled at once (a practice may list thousands of laboratories).
    remplirTriees(LstLabo, noms);
    // As the numbers: the model silent, the lines being new.
    const QSignalBlocker silence(LstLabo->model());
    for (int i = 0; i < LstLabo->count(); ++i)
        LstLabo->item(i)->setToolTip(LstLabo->item(i)->text() + QStringLiteral("  "));
}

void ColonneListes::selectionnerMedecin(int ligne)
{
    LstMed->setCurrentRow(ligne);
}

void ColonneListes::selectionnerLabo(int ligne)
{
    LstLabo->setCurrentRow(ligne);
}

// ---------------------------------------------------------------- the doctor's lists

void ColonneListes::Charger_RV_Medecin()
{
    if (!medecinChoisi() || !c_.base())
        return;
    const QDate jour = aujourdhui();
    // Another doctor's day must not stay under this one's name: a day that could not be
    // read (the command's Lectures says so) shows no line.
    const auto lignes = lignesDuJour(jour);
    remplirJour(lignes ? *lignes : QStringList());
    relireHistorique(jour);
}

void ColonneListes::deplacerVisiteDuJour(const QString& ligne, const std::optional<QDate>& vers)
{
    if (!c_.base())
        return;
    // Today's visit of the line's laboratory: one per laboratory and day.
    Lectures lectures(c_);
    const auto duJour = c_.base()->visitesMedecinDuJour(medecinSelectionne(), aujourdhui());
    if (!duJour.ok())
        return;
    const QString labo = laboDeEntreeJour(ligne);
    for (const LigneVisite& v : *duJour)
        if (plier(v.labo.trimmed()) == plier(labo)) {
            deplacerRendezVous(c_, v.num, vers);
            return;
        }
    information(kRendezVousDisparu);
    c_.baseModifiee();
}

std::optional<QStringList> ColonneListes::lignesDuJour(const QDate& jour)
{
    const auto visites = c_.base()->visitesMedecinDuJour(medecinSelectionne(), jour);
    if (!visites.ok())
        return std::nullopt;
    return construireListesMedecin(*visites, jour).jour;
}

void ColonneListes::relireHistorique(const QDate& jour)
{
    // The past visits, newest first, from the store as the list is scrolled.
    historique_->recharger(sourceDuMagasin(c_, std::make_shared<LecteurHistorique>(medecinSelectionne(), jour)),
                           LstHist->isVisible());
}

void ColonneListes::remplirJour(const QStringList& lignes)
{
    LstRVJour->blockSignals(true);
    remplir(LstRVJour, lignes);
    for (int i = 0; i < LstRVJour->count(); ++i)
        LstRVJour->item(i)->setToolTip(infobulleEntreeJour(LstRVJour->item(i)->text()));
    LstRVJour->blockSignals(false);
}

void ColonneListes::suivreAutresPostes()
{
    if (!medecinChoisi() || !c_.base())
        return;
    const QDate jour = aujourdhui();
    const auto lu = lignesDuJour(jour);
    // What could not be read again stays as it was shown.
    if (!lu)
        return;
    const QStringList& duJour = *lu;
    if (duJour != lignesDe(LstRVJour)) {
        // The line chosen stays chosen, without choosing it again (which would show
        // its laboratory's card).
        const QString choisi =
            LstRVJour->selectedItems().isEmpty() ? QString() : laboDeEntreeJour(LstRVJour->selectedItems().first()->text());
        remplirJour(duJour);
        for (int i = 0; i < LstRVJour->count() && !choisi.isEmpty(); ++i)
            if (laboDeEntreeJour(LstRVJour->item(i)->text()) == choisi) {
                LstRVJour->selectionnerSansSignal(i);
                break;
            }
    }
    // A history being read further down keeps its place.
    if (LstHist->verticalScrollBar()->value() == 0)
        relireHistorique(jour);
}

bool ColonneListes::selectionnerJourPourLabo(const QString& labo)
{
    bool autreLigne = false;
    for (int i = 0; i < LstRVJour->count(); ++i) {
        if (laboDeEntreeJour(LstRVJour->item(i)->text()) == labo) {
            if (LstRVJour->currentRow() != i || LstRVJour->selectedItems().isEmpty())
                LstRVJour->setCurrentRow(i);
            return !autreLigne;
        }
        LstRVJour->selectionnerSansSignal(-1);
        autreLigne = true;
    }
    return !autreLigne;
}

// ---------------------------------------------------------------- finding a laboratory

void ColonneListes::Recherche_Rapide()
{
    const auto reponse = dialogues().saisir({QStringLiteral("Inscrire les premières lettres \ndu nom du laboratoire"),
                                             QStringLiteral("Recherche rapide"), QString()});
    const QString debut = reponse.value_or(QString());
    if (debut.isEmpty())
        return;
    const QString cherche = debut.toUpper();
    for (int i = 0; i < LstLabo->count(); ++i) {
        const QString nom = LstLabo->item(i)->text().trimmed();
        if (nom.left(debut.size()).toUpper() == cherche) {
            LstLabo->scrollToItem(LstLabo->item(i), QAbstractItemView::PositionAtTop);
            LstLabo->setCurrentRow(i);
            return;
        }
    }
    information(QStringLiteral("Pas de nom de laboratoire ") + QStringLiteral("commençant par ") + cherche);
}

void ColonneListes::Chercher_Par_Delegue()
{
    // The window is kept from one search to the next, shown again as it first opens:
    // made and mapped anew with its thousands of lines, it was most of the wait.
    if (!fenetreDM_ || baseDM_ != c_.base()) {
        delete fenetreDM_;
        fenetreDM_ = new FrmDM(*c_.base(), c_.fenetre());
        baseDM_ = c_.base();
    } else {
        fenetreDM_->relire();
    }
    FrmDM& fenetre = *fenetreDM_;
    if (!fenetre.echecLecture().isEmpty()) {
        critique(fenetre.echecLecture());
        return;
    }
    fenetre.exec();
    const QString labo = fenetre.laboTrouve().trimmed();
    if (!labo.isEmpty()) {
        for (int i = 0; i < LstLabo->count(); ++i) {
            if (LstLabo->item(i)->text().trimmed() == labo) {
                LstLabo->setCurrentRow(i);
                break;
            }
        }
    }
    c_.afficherOnglet(2);
}

// ---------------------------------------------------------------- entries

void ColonneListes::ajouterLabo(const LigneLabo& l)
{
    const QString ligne = QStringLiteral("  ") + l.labo.trimmed();
    const bool signaux = LstLabo->blockSignals(true);
    const int pos = insererTrie(LstLabo, ligne);
    LstLabo->item(pos)->setToolTip(ligne + QStringLiteral("  "));
    LstLabo->item(pos)->setData(Qt::UserRole, l.num);
    LstLabo->blockSignals(signaux);
}

void ColonneListes::choisirLabo(qint64 num)
{
    const int ligne = ligneDuNum(LstLabo, num);
    if (ligne >= 0)
        LstLabo->setCurrentRow(ligne);
}

void ColonneListes::renommerLabo(qint64 num, const QString&, const QString& nouveau)
{
    const int ligne = ligneDuNum(LstLabo, num);
    if (ligne < 0)
        return;
    const QString texte = QStringLiteral("  ") + nouveau;
    const int pos = renommerLigne(LstLabo, ligne, texte);
    LstLabo->item(pos)->setToolTip(texte + QStringLiteral("  "));
}

void ColonneListes::retirerLabo(const LigneLabo& l)
{
    const int ligne = ligneDuNum(LstLabo, l.num);
    if (ligne < 0)
        return;
    // Another line chosen stays chosen; the line chosen going leaves none.
    const bool signaux = LstLabo->blockSignals(true);
    const bool choisie = LstLabo->item(ligne)->isSelected();
    delete LstLabo->takeItem(ligne);
    if (choisie)
        LstLabo->clearSelection();
    LstLabo->blockSignals(signaux);
}

void ColonneListes::oublierLabo()
{
    LstLabo->clearSelection();
}

void ColonneListes::ajouterMedecin(const QString& nom)
{
    LstMed->setCurrentRow(insererTrie(LstMed, calvora::ligneMedecin(nom)));
}

void ColonneListes::medecinRetire()
{
    LstMed->blockSignals(true);
    remplirMedecins();
    LstMed->clearSelection();
    LstMed->blockSignals(false);
    // No doctor is chosen now: the day list would otherwise keep the deleted doctor's
    // visits, which are gone from the store.
    LstRVJour->clear();
    historique_->vider();
}

} // namespace calvora
