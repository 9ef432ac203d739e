#include "agenda/FrmHeure.h"

#include "agenda/ListesRV.h"
#include "common/Dialogues.h"
#include "store/Store.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvora {

FrmHeure::FrmHeure(Store& store, const QString& medecin, const QString& jour, const QString& mois, const QString& an,
                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmHeure"));
    setWindowTitle(QStringLiteral("Calvora"));
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Heure du RV"), this);
    titre->setObjectName(QStringLiteral("Label2"));
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    l->addWidget(titre);
    MEB = new QLineEdit(this);
    MEB->setObjectName(QStringLiteral("MEB"));
    l->addWidget(MEB);
    auto* facultatif = new QLabel(QStringLiteral("L'indication de l'heure est facultative"), this);
    facultatif->setObjectName(QStringLiteral("Label1"));
    l->addWidget(facultatif);
    LblHeure = new QLabel(this);
    LblHeure->setObjectName(QStringLiteral("LblHeure"));
    LblHeure->setFrameShape(QFrame::StyledPanel);
    LblHeure->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblHeure->setMinimumSize(260, 120);
    l->addWidget(LblHeure, 1);
    CmdOK = new QPushButton(QStringLiteral("Enregistrer ou\nQuitter"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    l->addWidget(CmdOK);

    LblHeure->setText(texteReservationsDuJour(jour, mois, an, store.visitesJour(medecin, jour, mois, an)));
    connect(MEB, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.size() == 2) {
            MEB->setText(t + QStringLiteral("H"));
            MEB->end(false);
        }
    });
    connect(CmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void FrmHeure::done(int r)
{
    const auto heure = heureSaisie(MEB->text());
    if (heure)
        HeureRV = *heure;
    else
        information(QStringLiteral("Heure incomplètement précisée !"));
    QDialog::done(r);
}

} // namespace calvora
