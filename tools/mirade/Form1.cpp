#include "Form1.h"

#include "common/Application.h"
#include "common/Dialogues.h"
#include "store/MiseAJour.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/Store.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvora {

namespace {

// One line per table: its name, what its rows are, how many.
QString decrireLignes(const LignesParTable& lignes)
{
    static const QHash<QString, QString> quoi = {
        {QStringLiteral("Labo"), QStringLiteral("laboratoires")},
        {QStringLiteral("Passage"), QStringLiteral("visites accordées par laboratoire et médecin")},
        {QStringLiteral("Visite"), QStringLiteral("rendez-vous")},
        {QStringLiteral("Produit"), QStringLiteral("produits présentés")},
    };
    QStringList r;
    for (const auto& [table, n] : lignes)
        r << QStringLiteral("  %1 (%2) : %3").arg(table, quoi.value(table)).arg(n);
    return r.join(QLatin1Char('\n'));
}

} // namespace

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
    // Wide enough for its caption whole, not only for its button.
    setMinimumWidth(largeurPourTitre(*this));
}

void Form1::mettreAJour()
{
    const QString dossier = QDir::toNativeSeparators(rep_);
    // The old store is looked for beside the store it goes into; elsewhere (an installed
    // Mirade, whose folder is the user's data folder) the user points to it.
    QString ancienne = cheminDans(rep_, kBaseAncienne);
    if (!QFileInfo(ancienne).isFile()) {
        ancienne = dialogues().choisirFichier(
            QStringLiteral("Choisissez l'ancienne base à importer (%1)").arg(kBaseAncienne), rep_,
            QStringLiteral("Bases de données (*.mdb *.MDB);;Tous les fichiers (*)"));
        if (ancienne.isEmpty() || !QFileInfo(ancienne).isFile()) {
            critique(QStringLiteral("L'ancienne base à importer, %1, est introuvable dans le dossier de Mirade :\n%2\n\n"
                                    "Copiez-la dans ce dossier, ou choisissez-la quand Mirade la demande, puis "
                                    "recommencez. Aucune base n'a été modifiée.")
                         .arg(kBaseAncienne, dossier),
                     kTitreMirade);
            return;
        }
    }
    // Named by its path only when it was chosen elsewhere.
    const QString nomAncienne =
        ancienne == cheminDans(rep_, kBaseAncienne) ? kBaseAncienne : QDir::toNativeSeparators(ancienne);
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
    const QString base = cheminDans(rep_, kBase);
    QString erreur;
    // The import adds its rows to those the store holds: run a second time, it would
    // make every laboratory and visit twice. A store that holds rows is said so, and
    // imported into only when the user says yes.
    const auto presentes = compterLignes(base, &erreur);
    if (!presentes) {
        critique(QStringLiteral("La base %1 qui doit recevoir les données ne peut pas être lue :\n%2\n\n"
                                "Aucune donnée n'a été importée.")
                     .arg(kBase, expliquerErreur(erreur, base)),
                 kTitreMirade);
        return;
    }
    if (std::any_of(presentes->begin(), presentes->end(), [](const auto& t) { return t.second > 0; }) &&
        !question(QStringLiteral("La base %1 contient déjà des données :\n%2\n\nL'importation y ajoute toutes "
                                 "les lignes de %3 : si elle a déjà été faite, tout serait en double.\n\n"
                                 "Importer quand même ?")
                      .arg(kBase, decrireLignes(*presentes), nomAncienne),
                  Reponse::Non, Icone::Exclamation, kTitreMirade))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString copie;
    if (!faireSauvegarde(rep_, &copie, &erreur)) {
        QApplication::restoreOverrideCursor();
        critique(erreur + QStringLiteral("\n\nAucune donnée n'a été importée : la base %1 n'a pas été modifiée.").arg(kBase),
                 kTitreMirade);
        return;
    }
    LignesParTable importees;
    const bool ok = importerBaseAncienne(ancienne, base, &erreur, &importees);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // All or nothing: Quarvel.mdb is as it was.
        critique(QStringLiteral("La mise à jour n'a pas pu être faite :\n%1\n\nLa base Quarvel.mdb n'a pas été modifiée.")
                     .arg(expliquerErreur(erreur, base)),
                 kTitreMirade);
        return;
    }
    information(QStringLiteral("Terminé !\n\nImporté de %1 dans %2 :\n%3\n\nLa base telle qu'elle était avant "
                               "l'importation est gardée dans la copie de sécurité :\n%4")
                    .arg(nomAncienne, kBase, decrireLignes(importees), QDir::toNativeSeparators(copie)),
                kTitreMirade);
    close();
}

} // namespace calvora
