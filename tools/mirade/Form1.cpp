#include "Form1.h"

#include "common/Dialogues.h"
#include "store/MiseAJour.h"
#include "store/RepertoireDonnees.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvora {

Form1::Form1(const QString& repProgramme, QWidget* parent) : QWidget(parent), rep_(repProgramme)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("mise à jour bases"));
    auto* l = new QVBoxLayout(this);
    Command1 = new QPushButton(QStringLiteral("Mirade"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setMinimumSize(160, 48);
    l->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &Form1::mettreAJour);
}

void Form1::mettreAJour()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString erreur;
    const bool ok = importerBaseAncienne(cheminDans(rep_, kBaseAncienne), cheminDans(rep_, kBase), &erreur);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // All or nothing: Quarvel.mdb is as it was.
        critique(QStringLiteral("La mise à jour n'a pas pu être faite :\n%1\n\nLa base Quarvel.mdb n'a pas été modifiée.")
                     .arg(erreur),
                 kTitreMirade);
        return;
    }
    information(QStringLiteral("Terminé !"), kTitreMirade);
    close();
}

} // namespace calvora
