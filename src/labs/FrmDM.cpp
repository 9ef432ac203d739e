#include "labs/FrmDM.h"

#include "common/Dialogues.h"
#include "common/ModeleEntrees.h"
#include "pages/ListesUi.h"
#include "common/Tri.h"
#include "store/Store.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvora {

FrmDM::FrmDM(Store& store, QWidget* parent) : QDialog(parent), store_(store)
{
    setObjectName(QStringLiteral("FrmDM"));
    setWindowTitle(QStringLiteral("Calvora"));
    auto* l = new QVBoxLayout(this);
    auto* entete = new QLabel(QStringLiteral("Retrouvez le Laboratoire à partir du Délégué Médical"), this);
    QFont f = entete->font();
    f.setBold(true);
    entete->setFont(f);
    l->addWidget(entete);
    LstDM = new QListView(this);
    LstDM->setObjectName(QStringLiteral("LstDM"));
    LstDM->setEditTriggers(QAbstractItemView::NoEditTriggers);
    modele_ = new ModeleEntrees(LstDM);
    LstDM->setModel(modele_);
    l->addWidget(LstDM, 1);
    LblLabo = new QLabel(this);
    LblLabo->setObjectName(QStringLiteral("LblLabo"));
    LblLabo->setFrameShape(QFrame::Panel);
    LblLabo->setFrameShadow(QFrame::Sunken);
    LblLabo->setMinimumHeight(24);
    QFont fl = LblLabo->font();
    fl.setBold(true);
    LblLabo->setFont(fl);
    l->addWidget(LblLabo);
    CmdQuit = new QPushButton(QStringLiteral("Quitter"), this);
    CmdQuit->setObjectName(QStringLiteral("CmdQuit"));
    l->addWidget(CmdQuit);
    // Not each of thousands of lines measured, yet as wide as the widest (the horizontal
    // scroll reaches the end of a long name wherever it is in the list).
    new LignesDeMemeTaille(LstDM);
    relire();
    // A line chosen with the mouse or the keyboard: the arrows then Return work like a click.
    // The list's first focus makes its first line the current one without choosing it
    // (nothing selected): that is no choice, or "Quitter" would switch the laboratory.
    connect(LstDM->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { choisirDelegue(); });
    connect(LstDM, &QListView::clicked, this, [this] { choisirDelegue(); });
    connect(LstDM, &QListView::doubleClicked, this, [this] {
        choisirDelegue();
        accept();
    });
    connect(CmdQuit, &QPushButton::clicked, this, &QDialog::accept);
}

void FrmDM::relire()
{
    const auto delegues = store_.nomsDelegues();
    if (!delegues.ok()) {
        echecLecture_ = delegues.erreur();
        return;
    }
    echecLecture_.clear();
    // Sorted once and filled at once: one sorted insertion per laboratory costs a
    // practice of thousands of laboratories a visible wait at every search.
    if (*delegues != lus_ || modele_->rowCount() == 0) {
        lus_ = *delegues;
        QStringList noms;
        noms.reserve(lus_.size());
        for (const QString& nom : std::as_const(lus_))
            noms << QStringLiteral("  ") + nom.trimmed();
        modele_->remplacer(trier(noms));
    }
    LstDM->selectionModel()->clear();
    LstDM->scrollToTop();
    LblLabo->clear();
    if (QWidget* w = focusWidget())
        w->clearFocus();
    resize(380, 460);
}

void FrmDM::choisirDelegue()
{
    const QModelIndex ligne = LstDM->currentIndex();
    if (!ligne.isValid() || !LstDM->selectionModel()->isSelected(ligne))
        return;
    const auto labos = store_.labosParDelegue(ligne.data().toString().trimmed());
    // No laboratory found is not this representative's: nothing is shown, and the
    // failure is said.
    if (!labos.ok()) {
        LblLabo->clear();
        critique(labos.erreur());
        return;
    }
    if (!labos->empty())
        LblLabo->setText(labos->front().labo);
}

QString FrmDM::laboTrouve() const
{
    return LblLabo->text();
}

} // namespace calvora
