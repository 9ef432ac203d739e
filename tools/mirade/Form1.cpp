#include "Form1.h"

#include "common/Application.h"
#include "common/Dialogues.h"
#include "store/ExamenBase.h"
#include "store/LecteurJet.h"
#include "store/MiseAJour.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/ServeurPg.h"
#include "store/Store.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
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
    // In the middle of the screen, as Fendrel is: left where the window system puts a
    // window it knows nothing of (the top-left corner), its messages, centred on it,
    // open in that corner too.
    resize(sizeHint().expandedTo(minimumSize()));
    if (const QScreen* e = QGuiApplication::primaryScreen())
        move(e->availableGeometry().center() - rect().center());
}

void Form1::mettreAJour()
{
    const QString dossier = QDir::toNativeSeparators(rep_);
    // Its files (the safety copy, the lock) are made under the folder's rule from here.
    base_.commencer(rep_);
    // The share of the store it takes for the import is let go when the command ends.
    const auto fin = qScopeGuard([this] { base_.rendrePart(); });
    // A practice whose book is on a server does not use the Quarvel.mdb of this folder:
    // rows imported there would reach no workstation.
    if (QFileInfo(cheminDans(rep_, kFichierServeur)).isFile()) {
        QString erreur;
        const QString serveur = connexionDuRepertoire(rep_, &erreur);
        critique(QStringLiteral("La base de données de ce cabinet est sur un serveur (%1, nommé dans %2) : le fichier "
                                "%3 de ce dossier n'est pas celui où Calvora travaille, et rien n'y a été importé.\n\n"
                                "Pour importer l'ancienne base, importez-la dans une base Quarvel.mdb d'un autre "
                                "dossier, puis copiez celle-ci vers une base vide du serveur "
                                "(Mirade --vers-serveur).")
                     .arg(serveur.isEmpty() ? erreur : serveur, kFichierServeur, kBase),
                 kTitreMirade);
        return;
    }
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
    // Held from before the question to the end of the import: a repair, a restore or a
    // data copy started meanwhile waits for it, or is refused, instead of replacing the
    // store under the rows being written.
    if (base_.prendrePart() != VerrouBase::Resultat::Pris) {
        critique(QStringLiteral("La base %1 est en cours de réparation, de restauration, de mise à jour ou de copie, "
                                "sur ce poste ou sur un autre :\n%2\n\nAttendez la fin de cette opération, puis "
                                "recommencez. Aucune donnée n'a été importée.")
                     .arg(kBase, QDir::toNativeSeparators(base)),
                 kTitreMirade);
        return;
    }
    // What the file is, said before anything is asked (an Access file is looked at as
    // the import reads it, once written out).
    if (formatBase(ancienne) == FormatBase::Sqlite) {
        if (const ExamenBase e = examinerBase(ancienne); e.genre != GenreBase::Ancienne) {
            critique(QStringLiteral("L'importation n'a pas été faite : %1.\n\nAucune donnée n'a été importée : la base "
                                    "%2 n'a pas été modifiée.")
                         .arg(refusBase(nomAncienne, e, GenreBase::Ancienne), kBase),
                     kTitreMirade);
            return;
        }
    }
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
    LignesParTable importees;
    const bool ok = base_.importerAncienne(ancienne, &importees, &copie, &erreur);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // All or nothing: Quarvel.mdb is as it was.
        critique(QStringLiteral("L'importation n'a pas été faite :\n%1\n\nAucune donnée n'a été importée : la base "
                                "%2 n'a pas été modifiée.")
                     .arg(expliquerErreur(erreur, base), kBase),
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
