#include "Form1.h"

#include "common/Dialogues.h"
#include "store/MiseAJour.h"
#include "store/RepertoireDonnees.h"
#include "store/Store.h"

#include <QDir>
#include <QFileInfo>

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
    const QString dossier = QDir::toNativeSeparators(rep_);
    if (!QFileInfo(cheminDans(rep_, kBaseAncienne)).isFile()) {
        critique(QStringLiteral("L'ancienne base à importer, %1, est introuvable dans le dossier de Mirade :\n%2\n\n"
                                "Copiez-la dans ce dossier, puis recommencez. Aucune base n'a été modifiée.")
                     .arg(kBaseAncienne, dossier),
                 kTitreMirade);
        return;
    }
    if (!QFileInfo(cheminDans(rep_, kBase)).isFile()) {
        const QString quoiFaire = QFileInfo(cheminDans(rep_, kBaseLivree)).isFile()
            ? QStringLiteral("Démarrez Calvora une première fois depuis ce dossier : il installera la base vide "
                             "(%1) sous le nom %2. Relancez ensuite Mirade.")
                  .arg(kBaseLivree, kBase)
            : QStringLiteral("Copiez dans ce dossier la base %1 qui doit recevoir les données, puis recommencez.")
                  .arg(kBase);
        critique(QStringLiteral("La base %1 qui doit recevoir les données est introuvable dans le dossier de "
                                "Mirade :\n%2\n\n%3")
                     .arg(kBase, dossier, quoiFaire),
                 kTitreMirade);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString erreur;
    const bool ok = importerBaseAncienne(cheminDans(rep_, kBaseAncienne), cheminDans(rep_, kBase), &erreur);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // All or nothing: Quarvel.mdb is as it was.
        critique(QStringLiteral("La mise à jour n'a pas pu être faite :\n%1\n\nLa base Quarvel.mdb n'a pas été modifiée.")
                     .arg(expliquerErreur(erreur, cheminDans(rep_, kBase))),
                 kTitreMirade);
        return;
    }
    information(QStringLiteral("Terminé !"), kTitreMirade);
    close();
}

} // namespace calvora
