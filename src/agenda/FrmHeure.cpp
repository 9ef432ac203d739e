#include "agenda/FrmHeure.h"

#include "agenda/ListesRV.h"
#include "common/Dialogues.h"
#include "store/Store.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvora {

BoiteHeure::BoiteHeure(QWidget* parent) : QLineEdit(parent)
{
    // Whatever reaches the box otherwise (a paste) is brought back to the same form.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t != formeHeure(chiffresHeure(t)))
            ecrire(chiffresHeure(t));
    });
}

void BoiteHeure::ecrire(const QString& chiffres)
{
    setText(formeHeure(chiffres));
    end(false);
}

void BoiteHeure::keyPressEvent(QKeyEvent* e)
{
    const QString chiffres = chiffresHeure(text());
    if (e->key() == Qt::Key_Backspace) {
        ecrire(chiffres.left(chiffres.size() - 1));
        return;
    }
    const QString t = e->text();
    if (t.size() == 1 && t[0].isPrint()) {
        const QChar c = t[0];
        if (c.isDigit() && c.unicode() < 0x80)
            ecrire(chiffres + c);
        else if ((c.toUpper() == QLatin1Char('H') || c == QLatin1Char(':')) && chiffres.size() == 1)
            ecrire(QLatin1Char('0') + chiffres);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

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
    MEB = new BoiteHeure(this);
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

    // A day that could not be read shows no booking rather than none booked; the command
    // that opens the window sees the failure (nombreEchecs) and does not show it.
    const auto visites = store.visitesJour(medecin, jour, mois, an);
    if (visites.ok())
        LblHeure->setText(texteReservationsDuJour(jour, mois, an, *visites));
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
