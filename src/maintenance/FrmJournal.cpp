/*
 * Shows the store's journal of changes in a dialog and undoes a chosen change, and holds the free
 * functions that undo this workstation's last change and drop old entries. The dialog reads the
 * journal in relire, which each filter change calls again, and keeps each line's journal number in
 * its item. annulerChoisie reads that change again from the store before handing it to
 * annulerModificationDemandee, which asks, undoes it inside modifierEnCommun and tells the
 * outcome. The years kept come from the store setting kReglageAnneesJournal, which the spin box
 * writes and entretenirJournal uses to drop older entries.
 */
#include "maintenance/FrmJournal.h"

#include "agenda/DeplacementRV.h"
#include "common/Dialogues.h"
#include "doctors/Medecins.h"
#include "pages/Contexte.h"
#include "pages/ListesUi.h"
#include "store/Journal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace calvora {

namespace {

// Lines shown at most: the newest of what the filters keep (a day, a doctor narrows it).
constexpr int kLignesJournal = 1000;
// First entry of each filter list: index 0 means no filter, so this text is never sent to the
// store.
const QString kTous = QStringLiteral("(tous)");

// A change already undone stays listed, marked as such.
QString ligneDe(const Store::Modification& m)
{
    QString t = ligneDuJournal(m.moment, m.poste, m.compte, m.texte);
    if (m.annuleePar)
        t += QStringLiteral(" — annulée");
    return t;
}

} // namespace

bool annulerModificationDemandee(Contexte& c, const Store::Modification& m, const QString& texteQuestion)
{
    // With no store open nothing is asked and false is returned.
    Store* base = c.base();
    if (!base)
        return false;
    if (!question(texteQuestion + QStringLiteral("\n\n") + ligneDuJournal(m.moment, m.poste, m.compte, m.texte),
                  Reponse::Non))
        return false;
    // When a read under lectures has already failed, the Erreur case below does not signal the
    // store error a second time.
    Lectures lectures(c);
    // A doctor taken out of the book (his rows, and his line of Medecin.ini) comes back
    // whole: his line is written again under the lock the undo holds, all or nothing.
    Store::Annulation a;
    QString erreurFichier;
    const QString dossier = c.repertoireDonnees();
    const bool ecrit = modifierEnCommun(
        base,
        [&] {
            // The callback lets the book's rules refuse each visit the undo would put back,
            // through refusPourRemettre.
            a = base->annulerModification(
                m.num, [&](const LigneVisite& v, bool seule) { return refusPourRemettre(c, v, seule); });
            // Any other outcome leaves a.etat as the store set it, and the switch below tells it.
            if (a.etat != Store::Annulation::Etat::Faite)
                return false;
            // A change naming no doctor, or whose doctor is still registered in the folder, needs
            // no file written.
            if (m.medecin.trimmed().isEmpty() || medecinInscrit(dossier, m.medecin.trimmed()))
                return true;
            if (ajouterMedecinFichier(dossier, m.medecin.trimmed(), &erreurFichier))
                return true;
            // A failed file write turns the undo into Erreur, with erreurFichier holding the
            // reason shown just below.
            a.etat = Store::Annulation::Etat::Erreur;
            return false;
        },
        &erreurFichier);
    // Done within the lock's transaction, the undo is only made by its commit.
    if (!ecrit && a.etat == Store::Annulation::Etat::Faite)
        a.etat = Store::Annulation::Etat::Erreur;
    // An Erreur with a file reason is told with that reason; one without falls to the switch,
    // which signals a store error.
    if (a.etat == Store::Annulation::Etat::Erreur && !erreurFichier.isEmpty()) {
        critique(QStringLiteral("La modification n'a pas été annulée : ") + erreurFichier);
        return false;
    }
    switch (a.etat) {
    case Store::Annulation::Etat::Faite:
        c.baseModifiee();
        return true;
    case Store::Annulation::Etat::Refusee:
    case Store::Annulation::Etat::Changee:
        information(QStringLiteral("La modification n'a pas été annulée : ") + a.raison);
        return false;
    case Store::Annulation::Etat::DejaAnnulee:
        information(QStringLiteral("Cette modification a déjà été annulée."));
        return false;
    case Store::Annulation::Etat::Disparue:
        information(QStringLiteral("Cette modification n'est plus dans le journal (purgée, ou oubliée après le délai "
                                   "de conservation) : elle ne peut plus être annulée."));
        return false;
    case Store::Annulation::Etat::Erreur:
        if (!lectures.echec())
            c.signalerErreurBase();
        return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

void annulerDerniereModification(Contexte& c)
{
    Store* base = c.base();
    if (!base)
        return;
    Lectures lectures(c);
    // Only this workstation's changes are looked at, as Store::posteCourant() names it.
    const auto m = base->derniereModification(Store::posteCourant());
    // A failed read returns without a message of its own.
    if (!m.ok())
        return;
    // The value read is itself optional: empty means the journal holds no change of this
    // workstation.
    if (!*m) {
        information(QStringLiteral("Aucune modification faite sur ce poste n'est à annuler."));
        return;
    }
    annulerModificationDemandee(c, **m, QStringLiteral("Annuler la dernière modification faite sur ce poste ?"));
}

void entretenirJournal(Store& s)
{
    const auto annees = s.reglage(kReglageAnneesJournal);
    // A failed read of the setting forgets nothing.
    if (!annees.ok())
        return;
    bool ok = false;
    int n = annees->toInt(&ok);
    // An empty, unreadable or non-positive setting falls back to kAnneesJournalParDefaut: "abc" or
    // "0" keeps two years; "3" keeps entries from the same day three years back, passed as ISO
    // text.
    if (!ok || n < 1)
        n = kAnneesJournalParDefaut;
    s.oublierModificationsAvant(QDate::currentDate().addYears(-n).toString(Qt::ISODate));
}

FrmJournal::FrmJournal(Contexte& c, QWidget* parent) : QDialog(parent), c_(c)
{
    setObjectName(QStringLiteral("FrmJournal"));
    setWindowTitle(QStringLiteral("Journal des modifications"));
    auto* haut = new QHBoxLayout;
    ChkJour = nomme(new QCheckBox(QStringLiteral("Jour :"), this), "ChkJour");
    DtpJour = nomme(new QDateEdit(QDate::currentDate(), this), "DtpJour");
    DtpJour->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DtpJour->setCalendarPopup(true);
    DtpJour->setEnabled(false);
    CboMedecin = nomme(new QComboBox(this), "CboMedecin");
    CboLabo = nomme(new QComboBox(this), "CboLabo");
    CboPoste = nomme(new QComboBox(this), "CboPoste");
    // kTous goes first in each list, so index 0 is the no-filter choice that relire tests.
    CboMedecin->addItem(kTous);
    CboMedecin->addItems(c.medecinsInscrits());
    CboLabo->addItem(kTous);
    CboLabo->addItems(c.labosInscrits());
    CboPoste->addItem(kTous);
    // The workstations are taken from the journal itself; a failed read leaves only kTous.
    if (Store* base = c.base()) {
        Lectures lectures(c);
        if (const auto postes = base->postesDuJournal(); postes.ok())
            CboPoste->addItems(*postes);
    }
    for (QComboBox* b : {CboMedecin, CboLabo, CboPoste})
        b->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon), b->setMinimumContentsLength(12);
    haut->addWidget(ChkJour);
    haut->addWidget(DtpJour);
    haut->addWidget(new QLabel(QStringLiteral("Médecin :"), this));
    haut->addWidget(CboMedecin, 1);
    haut->addWidget(new QLabel(QStringLiteral("Laboratoire :"), this));
    haut->addWidget(CboLabo, 1);
    haut->addWidget(new QLabel(QStringLiteral("Poste :"), this));
    haut->addWidget(CboPoste, 1);

    LstJournal = nomme(new QListWidget(this), "LstJournal");
    LstJournal->setUniformItemSizes(true);
    LstJournal->setWordWrap(false);
    LblEtat = nomme(new QLabel(this), "LblEtat");

    auto* bas = new QHBoxLayout;
    bas->addWidget(new QLabel(QStringLiteral("Garder le journal :"), this));
    SpnAnnees = nomme(new QSpinBox(this), "SpnAnnees");
    SpnAnnees->setRange(1, 20);
    SpnAnnees->setSuffix(QStringLiteral(" an(s)"));
    SpnAnnees->setValue(kAnneesJournalParDefaut);
    if (Store* base = c.base()) {
        Lectures lectures(c);
        const auto annees = base->reglage(kReglageAnneesJournal);
        // A stored value below 1 or unreadable (toInt gives 0) keeps the default. The value is set
        // before valueChanged is connected, so showing it writes nothing back.
        if (annees.ok() && annees->toInt() >= 1)
            SpnAnnees->setValue(annees->toInt());
    }
    bas->addWidget(SpnAnnees);
    bas->addStretch(1);
    CmdAnnuler = nomme(new QPushButton(QStringLiteral("Annuler la modification"), this), "CmdAnnuler");
    CmdFermer = nomme(new QPushButton(QStringLiteral("Fermer"), this), "CmdFermer");
    bas->addWidget(CmdAnnuler);
    bas->addWidget(CmdFermer);

    auto* v = new QVBoxLayout(this);
    v->addLayout(haut);
    v->addWidget(LstJournal, 1);
    v->addWidget(LblEtat);
    v->addLayout(bas);

    connect(ChkJour, &QCheckBox::toggled, this, [this](bool oui) {
        DtpJour->setEnabled(oui);
        relire();
    });
    connect(DtpJour, &QDateEdit::dateChanged, this, [this] {
        if (ChkJour->isChecked())
            relire();
    });
    for (QComboBox* b : {CboMedecin, CboLabo, CboPoste})
        connect(b, &QComboBox::currentIndexChanged, this, [this] { relire(); });
    connect(CmdAnnuler, &QPushButton::clicked, this, &FrmJournal::annulerChoisie);
    // A double-click goes through the same undo path as the button.
    connect(LstJournal, &QListWidget::itemDoubleClicked, this, &FrmJournal::annulerChoisie);
    connect(CmdFermer, &QPushButton::clicked, this, &QDialog::accept);
    // Each step of the spin box writes the setting at once; entries are only dropped when
    // entretenirJournal runs, not here.
    connect(SpnAnnees, &QSpinBox::valueChanged, this, [this](int n) {
        if (Store* base = c_.base(); base && !base->fixerReglage(kReglageAnneesJournal, QString::number(n)))
            c_.signalerErreurBase();
    });
    resize(980, 560);
    // First reading, made once every widget and connection exists.
    relire();
}

bool FrmJournal::relire()
{
    // Cleared first, so a missing store or a failed read leaves no stale lines.
    LstJournal->clear();
    Store* base = c_.base();
    if (!base)
        return false;
    Store::FiltreJournal f;
    if (ChkJour->isChecked())
        f.jour = DtpJour->date();
    // Index 0 (kTous) sends an empty text for that filter.
    const auto choix = [](QComboBox* b) { return b->currentIndex() > 0 ? b->currentText() : QString(); };
    f.medecin = choix(CboMedecin);
    f.labo = choix(CboLabo);
    f.poste = choix(CboPoste);
    Lectures lectures(c_);
    const auto lues = base->modifications(f, kLignesJournal);
    if (!lues.ok()) {
        LblEtat->setText(QStringLiteral("Le journal n'a pas pu être lu."));
        return false;
    }
    for (const Store::Modification& m : *lues) {
        auto* it = new QListWidgetItem(ligneDe(m), LstJournal);
        // The journal number kept under Qt::UserRole is what annulerChoisie reads back.
        it->setData(Qt::UserRole, m.num);
        it->setToolTip(it->text());
    }
    if (!lues->empty())
        LstJournal->setCurrentRow(0);
    // Exactly kLignesJournal lines read is taken as the limit reached: with 1000 the status asks
    // for a narrower filter, while with 37 it reads "37 modification(s).".
    LblEtat->setText(lues->empty() ? QStringLiteral("Aucune modification.")
                     : int(lues->size()) == kLignesJournal
                         ? QStringLiteral("Les %1 modifications les plus récentes ; choisissez un jour, un médecin ou un "
                                          "laboratoire pour remonter plus loin.")
                               .arg(kLignesJournal)
                         : QStringLiteral("%1 modification(s).").arg(lues->size()));
    CmdAnnuler->setEnabled(!lues->empty());
    return true;
}

void FrmJournal::annulerChoisie()
{
    const QListWidgetItem* it = LstJournal->currentItem();
    Store* base = c_.base();
    if (!it || !base)
        return;
    Lectures lectures(c_);
    // The change is read again by its number, so one purged or undone since the list was filled is
    // caught here.
    const auto m = base->modification(it->data(Qt::UserRole).toLongLong());
    if (!m.ok())
        return;
    if (!*m) {
        information(QStringLiteral("Cette modification n'est plus dans le journal : elle ne peut plus être annulée."));
        // The list is read again so that the vanished line leaves it.
        relire();
        return;
    }
    // Already undone: told without asking, and the list is left as it is.
    if ((*m)->annuleePar) {
        information(QStringLiteral("Cette modification a déjà été annulée."));
        return;
    }
    annulerModificationDemandee(c_, **m, QStringLiteral("Annuler cette modification ?"));
    // Read again whatever the answer, so a change just undone shows its mark.
    relire();
}

} // namespace calvora
