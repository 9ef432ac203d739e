#include "agenda/FrmHeure.h"

#include "agenda/ListesRV.h"
#include "common/Dialogues.h"
#include "store/Store.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace calvora {

BoiteHeure::BoiteHeure(QWidget* parent) : QLineEdit(parent)
{
    // Whatever reaches the box (a paste, a drop, a deletion in the middle) is read the
    // same way as keys typed.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!relecture_)
            relire(t, int(t.size()) - cursorPosition());
    });
}

void BoiteHeure::relire(const QString& texte, int depuisLaFin)
{
    const QString lu = lireHeure(texte);
    if (lu == text() && texte == text())
        return;
    relecture_ = true;
    setText(lu);
    relecture_ = false;
    setCursorPosition(std::clamp(int(lu.size()) - depuisLaFin, 0, int(lu.size())));
}

void BoiteHeure::keyPressEvent(QKeyEvent* e)
{
    const QString t = text();
    const int curseur = cursorPosition();
    if (e->key() == Qt::Key_Backspace && !hasSelectedText() && curseur == t.size() && e->modifiers() == Qt::NoModifier) {
        // The last digit goes, and the "H" with it when it ended the hours.
        QString chiffres;
        for (const QChar c : t)
            if (c.isDigit())
                chiffres += c;
        chiffres.chop(1);
        relire(chiffres, 0);
        return;
    }
    // Shortcuts (paste, select all, undo) are the line edit's; what they change is read
    // as a time once changed.
    const QString frappe = e->text();
    if (frappe.size() != 1 || !frappe[0].isPrint() ||
        (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar c = frappe[0];
    const bool chiffre = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool separateur = c.toUpper() == QLatin1Char('H') || c == QLatin1Char(':');
    // A second "H" would only move the hours.
    if ((!chiffre && !separateur) || (separateur && !hasSelectedText() && t.contains(QLatin1Char('H'))))
        return;
    if (hasSelectedText()) {
        const int debut = selectionStart();
        const QString nouveau = QString(t).replace(debut, selectionLength(), c);
        relire(nouveau, int(nouveau.size()) - debut - 1);
        return;
    }
    if (chiffre && curseur < t.size()) {
        // Over the "H" to the minutes' first digit, then over the digit there.
        const int place = t[curseur].isDigit() ? curseur : curseur + 1;
        if (place < t.size() && t[place].isDigit()) {
            const QString nouveau = QString(t).replace(place, 1, c);
            int apres = place + 1;
            if (apres < nouveau.size() && !nouveau[apres].isDigit())
                ++apres;
            relire(nouveau, int(nouveau.size()) - apres);
            return;
        }
    }
    const QString nouveau = QString(t).insert(curseur, c);
    relire(nouveau, int(t.size()) - curseur);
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
    if (heure && !heure->isEmpty() && !heureExiste(*heure)) {
        // Refused, the window left open on it: the visit is booked at a time typed, or
        // at none once the box is emptied, never at another.
        information(QStringLiteral("%1 n'est pas une heure valide.\n\nIndiquez une heure entre 00H00 et 23H59, "
                                   "ou videz la case pour ne pas indiquer d'heure.")
                        .arg(*heure));
        MEB->setFocus();
        MEB->selectAll();
        return;
    }
    if (heure)
        HeureRV = *heure;
    else
        information(QStringLiteral("Heure incomplètement précisée !"));
    QDialog::done(r);
}

} // namespace calvora
