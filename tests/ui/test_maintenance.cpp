#include "GrappePg.h"
#include "LectureICalendrier.h"
#include "ui/Fixture.h"
#include "JetAbimes.h"

#include "store/LecteurJet.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/ServeurPg.h"
#include "store/Verrou.h"

#include <QAction>
#include <sqlite3.h>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTableWidget>
#include <sys/stat.h>

namespace calvora::test {

class Maintenance : public FenetreTest {
protected:
    // "Exporter les rendez-vous…" of every doctor (the question "only his?" answered
    // no) into the folder agenda: the file's events as a parser the program does not use
    // reads them, its lines checked.
    QStringList exporterTous()
    {
        script_.oublier();
        script_.dossiersAChoisir = {chemin("agenda")};
        script_.reponses = {Reponse::Non};
        controle<QAction>("mnuExporter")->trigger();
        QFile f(chemin(kExportTous));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << kExportTous.toStdString();
        const QByteArray ics = f.readAll();
        EXPECT_EQ(fautesDesLignes(ics), QStringList());
        return relireICalendrier(ics);
    }
    static inline const QString kExportTous = QStringLiteral("agenda/Rendez-vous de tous les médecins.ics");
    void preparer(const QString& vsIni = QStringLiteral("100,0,0,0"))
    {
        installer({"Dupont", "Martin"}, vsIni);
        auto s = base(kBase);
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2012", ""});
        s->ajouterVisite({0, "MARTIN", "BETA", "06", "03", "2012", ""});
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", ""});
        s->ajouterProduit({0, "DUPONT", "ALPHA", "X", QDate(2012, 3, 5), "P\n"});
    }
    // "Copier et déplacer" from the data folder to dossier, without a sub-folder; suite
    // answers the questions that follow (a file of the destination to replace).
    void copierVers(const QString& dossier, std::initializer_list<Reponse> suite = {})
    {
        script_.reponses = {Reponse::Oui, Reponse::Non};
        script_.reponses.insert(script_.reponses.end(), suite);
        script_.dossiersAChoisir = {dossier_->path(), dossier};
        controle<QAction>("mnuDeplaceBDD")->trigger();
    }
};

TEST_F(Maintenance, PurgeDUneAnnee)
{
    preparer();
    ASSERT_TRUE(demarrer());
    script_.saisiesAFaire = {std::nullopt, QStringLiteral("12"), QStringLiteral("2012"), QStringLiteral("2012")};
    controle<QAction>("mnuPurger")->trigger();
    ASSERT_EQ(script_.saisies.size(), 1u);
    EXPECT_EQ(script_.saisies[0].invite, QStringLiteral("Effacer tous les rendez-vous de l'année choisie ?"));
    EXPECT_EQ(script_.saisies[0].titre, QStringLiteral("Purger la base données"));
    EXPECT_EQ(script_.saisies[0].defaut, QStringLiteral("2012"));
    EXPECT_TRUE(script_.messages.empty());

    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuPurger")->trigger();
    EXPECT_EQ(script_.textes(), (QStringList{"Purger l'année 12 ? ", "Pas de rendez vous pour cette année."}));
    EXPECT_EQ(script_.messages[0].defaut, Reponse::Non);

    script_.oublier();
    script_.reponses = {Reponse::Non};
    controle<QAction>("mnuPurger")->trigger();
    EXPECT_EQ(*f_->base()->compter("Visite"), 3);

    script_.oublier();
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuPurger")->trigger();
    EXPECT_EQ(script_.textes(),
              (QStringList{"Purger l'année 2012 ? ", "Il est conseillé de réparer et compacter la base de données."}));
    EXPECT_EQ(*f_->base()->compter("Visite"), 1);
    EXPECT_EQ(*f_->base()->compter("Produit"), 1);
}

// A purge whose safety copy cannot be made (here the copies' folder cannot be created)
// says so and deletes nothing.
TEST_F(Maintenance, PurgeSansCopieDeSecuriteNEffaceRien)
{
    preparer();
    ASSERT_TRUE(demarrer());
    QFile bouchon(QDir(dossier_->path()).filePath(kDossierSauvegardes));
    ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
    bouchon.close();
    script_.saisiesAFaire = {QStringLiteral("2012")};
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuPurger")->trigger();
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("La copie de sécurité de la base n'a pas pu être faite")))
        << script_.dernier().texte.toStdString();
    EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("La commande n'a pas été exécutée")));
    EXPECT_EQ(*f_->base()->compter("Visite"), 3);
}

TEST_F(Maintenance, LancementDeLOutilDeReparation)
{
    preparer();
    ASSERT_TRUE(demarrer());
    script_.lancementReussi = false;
    controle<QAction>("mnuRepare")->trigger();
    EXPECT_EQ(script_.programmes, QStringList{chemin("Fendrel")});
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_TRUE(f_->isVisible());
    script_.lancementReussi = true;
    controle<QAction>("mnuRepare")->trigger();
    EXPECT_FALSE(f_->isVisible());
    EXPECT_FALSE(f_->base());
}

TEST_F(Maintenance, CopieDesFichiersDeDonnees)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex"}));
    ASSERT_TRUE(ecrireLignes(chemin("Passages  DUPONT.txt"), {" 1  1  1  1  1  1  1 "}));
    QDir(dossier_->path()).mkdir("partage");
    ASSERT_TRUE(demarrer());
    script_.reponses = {Reponse::Oui, Reponse::Oui};
    script_.dossiersAChoisir = {dossier_->path(), chemin("partage")};
    script_.saisiesAFaire = {QStringLiteral("Calvora")};
    controle<QAction>("mnuDeplaceBDD")->trigger();
    EXPECT_EQ(script_.titresChoix, (QStringList{"Sélectionner le répertoire SOURCE, et valider par OK",
                                                "Sélectionner le répertoire de DESTINATION, et valider par OK"}));
    EXPECT_EQ(script_.saisies[0].invite, QStringLiteral("Donnez un nom à ce sous répertoire"));
    EXPECT_EQ(script_.saisies[0].titre, QStringLiteral("Nom du sous-répertoire"));
    EXPECT_EQ(script_.saisies[0].defaut, QStringLiteral("Calvora"));
    // The next start opens the folder CheminBase.cfg names: said, so that what is saved
    // from now on is not looked for there after a restart.
    const QString auDemarrage =
        QStringLiteral("\n\nCe poste y travaille jusqu'à la fermeture du programme. Au prochain démarrage, il ouvrira "
                       "de nouveau la base du dossier %1 : pour continuer dans le dossier copié, choisissez « Changer "
                       "le chemin de la base de données » dans le menu Options.")
            .arg(QDir::cleanPath(dossier_->path()));
    EXPECT_EQ(script_.textes().last(),
              QStringLiteral("Copie des fichiers terminée !\n\nFichiers copiés :\n  Quarvel.mdb\n  Medoc.txt\n"
                             "  Passages  DUPONT.txt\n  Medecin.ini\n\nBase de données en service : ") +
                  chemin("partage/Calvora/Quarvel.mdb") + auDemarrage);
    QDir d(chemin("partage/Calvora"));
    // Vs.ini, this workstation's, and CheminBase.cfg stay behind; the lock file says who
    // works on the copied store.
    EXPECT_EQ(d.entryList(QDir::Files), (QStringList{"Medecin.ini", "Medoc.txt", "Passages  DUPONT.txt", "Quarvel.mdb",
                                                     "Quarvel.mdb.verrou"}));
    // The program now works on the copied store, and on the data files beside it.
    ASSERT_TRUE(f_->base());
    EXPECT_EQ(f_->base()->chemin(), chemin("partage/Calvora/Quarvel.mdb"));
    EXPECT_EQ(f_->repertoireDonnees(), chemin("partage/Calvora"));
    EXPECT_EQ(*f_->base()->compter("Visite"), 3);
    // It holds that store as a started program does: a repair from another workstation
    // waits instead of replacing the file under it.
    {
        QProcess reparation;
        reparation.start(QStringLiteral(CALVORA_INTERROMPRE), {"compacter", chemin("partage/Calvora")});
        ASSERT_TRUE(reparation.waitForFinished(30000));
        EXPECT_EQ(reparation.exitCode(), 1);
        f_->base()->ajouterVisite({0, "MARTIN", "GAMMA", "07", "03", "2014", ""});
        EXPECT_EQ(*base("partage/Calvora/Quarvel.mdb")->compter("Visite"), 4);
    }

    // Again: each file already there is asked about, but the store this workstation now
    // works on there, which holds all written since the first copy, is not replaced.
    script_.oublier();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex", "Abcdine"}));
    script_.reponses = {Reponse::Oui, Reponse::Non, Reponse::Oui, Reponse::Non, Reponse::Non};
    script_.dossiersAChoisir = {dossier_->path(), chemin("partage/Calvora")};
    controle<QAction>("mnuDeplaceBDD")->trigger();
    QStringList questions;
    for (const auto& m : script_.messages)
        if (m.boutons == Boutons::OuiNon)
            questions << m.texte;
    ASSERT_EQ(questions.size(), 5);
    EXPECT_TRUE(questions[2].contains("Medoc.txt"));
    EXPECT_EQ(fichier("partage/Calvora/Medoc.txt"), QStringLiteral("Zorbex\r\nAbcdine\r\n"));
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("La copie des fichiers est incomplète.\n\nFichiers copiés :\n  Medoc.txt\n\n"
                             "Fichiers gardés tels quels dans la destination :\n  Passages  DUPONT.txt\n  Medecin.ini\n\n"
                             "Fichiers non copiés :\n  Quarvel.mdb : c'est la base en service sur ce poste, plus récente "
                             "que celle du dossier source ; elle n'a pas été remplacée\n\n"
                             "Base de données en service : ") +
                  chemin("partage/Calvora/Quarvel.mdb") + auDemarrage);
}

// Copied again onto the store this program now works on: that store holds all that was
// written since the first copy, and is not replaced (before, the visit booked there was
// gone from the book, only a safety copy holding it). Any other store the destination
// holds is asked about with when it was written and how many visits it holds, then kept
// first among that folder's safety copies, where the restore finds it.
TEST_F(Maintenance, CopieSurUneBaseLaGardeDAbord)
{
    preparer();
    QDir(dossier_->path()).mkdir("partage");
    ASSERT_TRUE(demarrer());
    copierVers(chemin("partage"));
    ASSERT_EQ(f_->base()->chemin(), chemin("partage/Quarvel.mdb"));
    ASSERT_GT(f_->base()->ajouterVisite({0, "MARTIN", "GAMMA", "07", "03", "2014", ""}), 0);
    script_.oublier();
    // Continue, no sub-folder, and No for Medecin.ini: the store is not asked about.
    copierVers(chemin("partage"), {Reponse::Non});
    for (const auto& m : script_.messages)
        EXPECT_FALSE(m.boutons == Boutons::OuiNon && m.texte.contains(kBase)) << m.texte.toStdString();
    EXPECT_EQ(*base("partage/Quarvel.mdb")->compter("Visite"), 4);
    EXPECT_TRUE(sauvegardes(chemin("partage")).isEmpty());
    ASSERT_TRUE(f_->base());
    EXPECT_EQ(f_->base()->chemin(), chemin("partage/Quarvel.mdb"));
    EXPECT_EQ(*f_->base()->compter("Visite"), 4);
    EXPECT_TRUE(script_.dernier().texte.contains(
        QStringLiteral("Fichiers non copiés :\n  Quarvel.mdb : c'est la base en service sur ce poste, plus récente que "
                       "celle du dossier source ; elle n'a pas été remplacée")))
        << script_.dernier().texte.toStdString();

    // Another folder's store, which no Calvora works on.
    QDir(dossier_->path()).mkdir("autre");
    ASSERT_TRUE(Store::creer(chemin("autre/Quarvel.mdb")));
    {
        auto s = base("autre/Quarvel.mdb");
        s->ajouterVisite({0, "DUPONT", "GAMMA", "01", "02", "2016", ""});
        s->ajouterVisite({0, "DUPONT", "GAMMA", "02", "02", "2016", ""});
    }
    {
        QFile f(chemin("autre/Quarvel.mdb"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(9, 30)), QFileDevice::FileModificationTime));
    }
    script_.oublier();
    copierVers(chemin("autre"), {Reponse::Oui});
    QStringList questions;
    for (const auto& m : script_.messages)
        if (m.boutons == Boutons::OuiNon && m.texte.contains(kBase))
            questions << m.texte;
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("le fichier ") + chemin("autre/Quarvel.mdb") +
                                QStringLiteral(" existe déjà.\nVoulez vous le remplacer ?\n\nCette base a été "
                                               "enregistrée le 05/03/2026 à 09:30 et contient 2 rendez-vous ; elle sera "
                                               "d'abord gardée parmi les copies de sécurité de ce dossier."));
    EXPECT_EQ(*base("autre/Quarvel.mdb")->compter("Visite"), 3);
    const QStringList copies = sauvegardes(chemin("autre"));
    ASSERT_EQ(copies.size(), 1) << script_.dernier().texte.toStdString();
    EXPECT_EQ(*Store::ouvrir(copies.front())->compter("Visite"), 2);
    EXPECT_TRUE(script_.dernier().texte.contains(
        QStringLiteral("\n\nLa base que la copie a remplacée est gardée dans la copie de sécurité %1 (menu Options, "
                       "« Restaurer une sauvegarde… »).\n\nBase de données en service : ")
            .arg(copies.front())))
        << script_.dernier().texte.toStdString();
}

// The destination's store is in service on another workstation: replacing it would
// leave that workstation writing into a file no one reads again. It is kept, and so are
// the files that go with it (that workstation's doctors would no longer match its
// store); the program stays on its own store.
TEST_F(Maintenance, CopieNeRemplacePasUneBaseEnServiceAilleurs)
{
    preparer();
    QDir(dossier_->path()).mkdir("partage");
    ASSERT_TRUE(Store::creer(chemin("partage/Quarvel.mdb")));
    ASSERT_TRUE(ecrireLignes(chemin("partage/Medecin.ini"), {"Durand"}));
    const auto poste = autrePosteOuvert(chemin("partage"));
    ASSERT_EQ(poste->state(), QProcess::Running);
    ASSERT_TRUE(demarrer());
    copierVers(chemin("partage"), {Reponse::Oui});
    poste->kill();
    poste->waitForFinished();
    EXPECT_EQ(*base("partage/Quarvel.mdb")->compter("Visite"), 0);
    EXPECT_EQ(fichier("partage/Medecin.ini"), QStringLiteral("Durand\r\n"));
    ASSERT_TRUE(f_->base());
    EXPECT_EQ(f_->base()->chemin(), chemin(kBase));
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("La copie des fichiers est incomplète.\n\nFichiers copiés : aucun\n\n"
                             "Fichiers non copiés :\n  Quarvel.mdb : la base de ce dossier est en service sur ce poste "
                             "ou sur un autre (fermez-y Calvora, puis recommencez)\n  Medecin.ini : il va avec la base de données, "
                             "qui n'a pas été copiée\n\nBase de données en service : ") +
                  chemin(kBase));
}

// Another workstation is in the middle of a commit (part of it already written into the
// store file) when the copy starts, and stops there. The copy waits for the store, and
// holds it as it was before that commit, never the half-written file.
TEST_F(Maintenance, CopieDUneBaseQuUnAutrePosteEcrit)
{
    installer({"Dupont"});
    constexpr int kVisites = 20000;
    {
        std::vector<LigneVisite> v;
        for (int i = 0; i < kVisites; ++i)
            v.push_back({0, "DUPONT", QStringLiteral("LABO %1").arg(i % 300), QStringLiteral("%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                         "03", QString::number(2000 + i % 20), "10H00"});
        ASSERT_TRUE(base(kBase)->ajouterVisites(v));
    }
    QDir(dossier_->path()).mkdir("partage");
    ASSERT_TRUE(demarrer());
    QProcess poste;
    poste.start(QStringLiteral(CALVORA_INTERROMPRE), {"stopper", chemin(kBase), "1500"});
    while (!poste.readAllStandardOutput().contains("pret"))
        ASSERT_TRUE(poste.waitForReadyRead(10000));
    copierVers(chemin("partage"));
    ASSERT_TRUE(poste.waitForFinished(30000));
    EXPECT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("Copie des fichiers terminée !"))) << script_.dernier().texte.toStdString();
    ASSERT_TRUE(f_->base());
    EXPECT_EQ(f_->base()->chemin(), chemin("partage/Quarvel.mdb"));
    EXPECT_EQ(*f_->base()->compter("Visite"), kVisites);
    EXPECT_TRUE(f_->base()->verifierIntegrite().isEmpty());
}

// After the copy the program works on the copied store: a safety copy is of that store,
// beside it, with what was booked there since.
TEST_F(Maintenance, LaSauvegardeEstCelleDeLaBaseEnService)
{
    preparer();
    QDir(dossier_->path()).mkdir("partage");
    ASSERT_TRUE(demarrer());
    copierVers(chemin("partage"));
    ASSERT_EQ(f_->base()->chemin(), chemin("partage/Quarvel.mdb"));
    f_->base()->ajouterVisite({0, "MARTIN", "GAMMA", "07", "03", "2014", ""});
    script_.oublier();
    controle<QAction>("mnuSauvegarder")->trigger();
    const QStringList copies = sauvegardes(chemin("partage"));
    ASSERT_EQ(copies.size(), 1) << script_.textes().join(" | ").toStdString();
    EXPECT_TRUE(script_.dernier().texte.contains(copies.first())) << script_.dernier().texte.toStdString();
    EXPECT_EQ(*base(QDir(dossier_->path()).relativeFilePath(copies.first()))->compter("Visite"), 4);
    EXPECT_TRUE(sauvegardes(dossier_->path()).isEmpty());
}

// After "Copier et déplacer" the program works on the copied folder until it restarts:
// each command that touches the store or its files acts there, on what was booked
// since the copy, holds that folder's store, and leaves the data directory's files as
// they were.
TEST_F(Maintenance, ApresLaCopieLesCommandesTravaillentDansLeDossierCopie)
{
    preparer(QStringLiteral("0,0,1,0"));
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex"}));
    // Every file and folder of the data directory but the copies, with its content.
    const auto etatDesDonnees = [&] {
        QStringList etat;
        QDirIterator it(dossier_->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString nom = QDir(dossier_->path()).relativeFilePath(it.next());
            if (nom.startsWith(QStringLiteral("copie")))
                continue;
            QFile f(it.filePath());
            etat << nom + QLatin1Char(' ') +
                        (it.fileInfo().isDir() || !f.open(QIODevice::ReadOnly)
                             ? QString()
                             : QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()));
        }
        etat.sort();
        return etat;
    };
    const struct Cas {
        const char* commande;
        // The copy to a server needs one; the other commands are checked without.
        bool serveur;
        // The command given on the copied folder, its answers scripted.
        std::function<void(const QString& copie)> faire;
        // What it did there.
        std::function<void(const QString& copie)> verifier;
    } cas[] = {
        {"Sauvegarder maintenant", false, [&](const QString&) { controle<QAction>("mnuSauvegarder")->trigger(); },
         [&](const QString& copie) {
             const QStringList copies = sauvegardes(copie);
             ASSERT_EQ(copies.size(), 1) << script_.textes().join(" | ").toStdString();
             EXPECT_TRUE(script_.dernier().texte.contains(copies.first())) << script_.dernier().texte.toStdString();
             EXPECT_EQ(*Store::ouvrir(copies.first())->compter("Visite"), 4);
         }},
        {"Restaurer une sauvegarde", false,
         [&](const QString& copie) {
             // A copy of the four visits, then a fifth booked, then that copy put back.
             controle<QAction>("mnuSauvegarder")->trigger();
             f_->base()->ajouterVisite({0, "DUPONT", "DELTA", "08", "03", "2014", ""});
             script_.oublier();
             script_.fichiersAChoisir = {sauvegardes(copie).value(0)};
             script_.reponses = {Reponse::Oui};
             controle<QAction>("mnuRestaurer")->trigger();
         },
         [&](const QString& copie) {
             EXPECT_EQ(script_.dernier().texte,
                       QStringLiteral("La sauvegarde a été restaurée. Le programme doit être redémarré."))
                 << script_.textes().join(" | ").toStdString();
             EXPECT_EQ(*Store::ouvrir(cheminDans(copie, kBase))->compter("Visite"), 4);
             // The store as it was before the restore is kept beside it.
             const QStringList copies = sauvegardes(copie);
             ASSERT_EQ(copies.size(), 2);
             EXPECT_EQ(*Store::ouvrir(copies.first())->compter("Visite"), 5);
         }},
        {"Médecin", false,
         [&](const QString&) {
             script_.saisiesAFaire = {QStringLiteral("Durand")};
             controle<QToolButton>("menu_0")->click();
         },
         [&](const QString& copie) {
             EXPECT_EQ(*lireLignes(cheminDans(copie, "Medecin.ini")),
                       (QStringList{"Dupont", "Martin", "Durand"}));
             EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), (QStringList{"  DUPONT", "  DURAND", "  MARTIN"}));
         }},
        {"Ajouter un médicament", false,
         [&](const QString&) {
             controle<BoiteSimple>("CboPr")->setText(QStringLiteral("Abcdine"));
             controle<QToolButton>("menu_8")->click();
         },
         [&](const QString& copie) {
             EXPECT_EQ(*lireLignes(cheminDans(copie, "Medoc.txt")),
                       (QStringList{"Zorbex", "Abcdine"}));
             EXPECT_EQ(controle<BoiteSimple>("CboPr")->itemText(0), QStringLiteral("  ABCDINE"));
         }},
        {"Imprimer le mois du médecin", false,
         [&](const QString& copie) {
             ASSERT_TRUE(ecrireLignes(cheminDans(copie, "Absences  DUPONT.txt"), {"12/03/2014"}));
             choisirMedecin("DUPONT");
             emit controle<EtiquetteCliquable>("EtMois_2")->clique(Qt::LeftButton);
             script_.apercus.clear();
             controle<QAction>("mnuImprimerMois")->trigger();
         },
         [&](const QString&) {
             ASSERT_EQ(script_.apercus.size(), 1u) << script_.textes().join(" | ").toStdString();
             EXPECT_TRUE(script_.apercus[0].second.contains(QStringLiteral("Absence")));
         }},
        {"Copier la base vers un serveur PostgreSQL", true,
         [&](const QString&) {
             script_.saisiesAFaire = {essai::GrappePg::instance()->nouvelleBase()};
             script_.reponses = {Reponse::Oui};
             controle<QAction>("mnuServeur")->trigger();
         },
         [&](const QString& copie) {
             ASSERT_FALSE(script_.messages.empty());
             EXPECT_EQ(script_.messages[0].texte,
                       QStringLiteral("Copie vers le serveur terminée :\nLabo : 0 ligne(s)\nPassage : 0 ligne(s)\n"
                                      "Visite : 4 ligne(s)\nProduit : 1 ligne(s)"));
             const auto lues = lireLignes(cheminDans(copie, kFichierServeur));
             ASSERT_TRUE(lues.ok() && lues->size() == 1) << script_.textes().join(" | ").toStdString();
             EXPECT_EQ(essai::GrappePg::executer(lues->first(), QStringLiteral("SELECT count(*) FROM \"Visite\"")),
                       QStringList{"4"});
             EXPECT_EQ(script_.programmes, QStringList{chemin("Quarvel")});
         }},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.commande);
        if (c.serveur && !essai::GrappePg::instance())
            continue;
        const QString copie = chemin(QStringLiteral("copie%1").arg(++n));
        QDir(dossier_->path()).mkdir(copie);
        arreter();
        script_.oublier();
        script_.programmes.clear();
        ASSERT_TRUE(demarrer());
        copierVers(copie);
        ASSERT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("Copie des fichiers terminée !")))
            << script_.dernier().texte.toStdString();
        // Booked after the copy: in the copied store only.
        ASSERT_TRUE(f_->base()->ajouterVisite({0, "MARTIN", "GAMMA", "07", "03", "2014", ""}));
        const QStringList avant = etatDesDonnees();
        script_.oublier();
        c.faire(copie);
        c.verifier(copie);
        EXPECT_EQ(etatDesDonnees(), avant);
        EXPECT_EQ(*base()->compter("Visite"), 3);
        // This program still holds the copied store, and no longer the data directory's.
        std::unique_ptr<VerrouBase> seul;
        EXPECT_EQ(VerrouBase::prendre(copie, VerrouBase::Mode::Exclusif, &seul), VerrouBase::Resultat::Occupe);
        EXPECT_EQ(VerrouBase::prendre(dossier_->path(), VerrouBase::Mode::Exclusif, &seul), VerrouBase::Resultat::Pris);
    }
}

// The data moved to a folder the practice's accounts share through its group, from a
// folder of this account alone: the copies are for the group too, as every file made
// in such a folder, or the other workstations could not open them.
TEST_F(Maintenance, CopieVersUnDossierPartageParSonGroupe)
{
    preparer();
    ASSERT_TRUE(ecrireLignes(chemin("Medoc.txt"), {"Zorbex"}));
    QDir(dossier_->path()).mkdir("partage");
    ASSERT_EQ(::chmod(QFile::encodeName(dossier_->path()).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(chemin("partage")).constData(), 02770), 0);
    ASSERT_TRUE(demarrer());
    copierVers(chemin("partage"));
    ASSERT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("Copie des fichiers terminée !")));
    const auto droits = [&](const QString& nom) {
        struct stat st {};
        return ::stat(QFile::encodeName(chemin(nom)).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    for (const char* nom : {"partage/Quarvel.mdb", "partage/Medoc.txt", "partage/Medecin.ini"})
        EXPECT_EQ(droits(nom), 0660u) << nom;
    // The safety copies of the store now in use go beside it, made the same way.
    controle<QAction>("mnuSauvegarder")->trigger();
    const QStringList copies = sauvegardes(chemin("partage"));
    ASSERT_EQ(copies.size(), 1) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(droits("partage/Sauvegardes"), 0770u);
    EXPECT_EQ(droits(QDir(dossier_->path()).relativeFilePath(copies.first())), 0660u);
    // What is made in this account's own folder afterwards is still its alone.
    ASSERT_TRUE(ecrireLignes(chemin("Nouveau.txt"), {"x"}));
    EXPECT_EQ(droits("Nouveau.txt"), 0600u);
}

TEST_F(Maintenance, CopieEchoueeGardeLaBaseEnService)
{
    // The destination holds an older store and the copy of Quarvel.mdb fails there (its
    // scratch file cannot be made): the program stays on its store and says so.
    preparer();
    QDir(dossier_->path()).mkpath("partage/Quarvel.mdb.copie");
    ASSERT_TRUE(Store::creer(chemin("partage/Quarvel.mdb")));
    ASSERT_TRUE(demarrer());
    // A sub-folder name of blanks only is asked again; nothing typed keeps the folder.
    script_.reponses = {Reponse::Oui, Reponse::Oui, Reponse::Oui};
    script_.dossiersAChoisir = {dossier_->path(), chemin("partage")};
    script_.saisiesAFaire = {QStringLiteral("   "), QString()};
    controle<QAction>("mnuDeplaceBDD")->trigger();
    EXPECT_EQ(script_.saisies.size(), 2u);
    ASSERT_TRUE(f_->base());
    EXPECT_EQ(f_->base()->chemin(), chemin(kBase));
    EXPECT_EQ(*f_->base()->compter("Visite"), 3);
    const QString rapport = script_.dernier().texte;
    EXPECT_TRUE(rapport.startsWith(QStringLiteral("La copie des fichiers est incomplète."))) << rapport.toStdString();
    EXPECT_TRUE(rapport.contains(QStringLiteral("Fichiers non copiés :\n  Quarvel.mdb : il ne peut pas être créé")))
        << rapport.toStdString();
    EXPECT_TRUE(rapport.endsWith(QStringLiteral("Base de données en service : ") + chemin(kBase))) << rapport.toStdString();
    EXPECT_FALSE(rapport.contains(QStringLiteral(".copie :"))) << rapport.toStdString();
    // The older store of the destination is untouched.
    EXPECT_EQ(*base("partage/Quarvel.mdb")->compter("Visite"), 0);
}

// A sub-folder name that would leave the destination, or name more than one folder, is
// refused and asked again, the two folders chosen being kept; the copy then goes into
// the name given next.
TEST_F(Maintenance, SousRepertoireQuiSortDeLaDestination)
{
    preparer();
    ASSERT_TRUE(demarrer());
    int n = 0;
    for (const char* nom : {"../ailleurs", "a/b", "..", "x\\y"}) {
        SCOPED_TRACE(nom);
        const QString partage = QStringLiteral("partage%1").arg(++n);
        QDir(dossier_->path()).mkdir(partage);
        script_.oublier();
        script_.reponses = {Reponse::Oui, Reponse::Oui};
        script_.dossiersAChoisir = {dossier_->path(), chemin(partage)};
        script_.saisiesAFaire = {QString::fromUtf8(nom), QStringLiteral("Calvora")};
        controle<QAction>("mnuDeplaceBDD")->trigger();
        ASSERT_EQ(script_.saisies.size(), 2u);
        EXPECT_EQ(script_.saisies[1].invite, QStringLiteral("Donnez un nom à ce sous répertoire"));
        const auto critiques = std::count_if(script_.messages.begin(), script_.messages.end(),
                                             [](const Message& m) { return m.icone == Icone::Critique; });
        EXPECT_EQ(critiques, 1);
        EXPECT_TRUE(script_.textes().contains(
            QStringLiteral("« %1 » ne peut pas être le nom d'un sous-répertoire.").arg(QString::fromUtf8(nom))))
            << script_.textes().join("|").toStdString();
        EXPECT_FALSE(QFile::exists(chemin("ailleurs")));
        EXPECT_EQ(QDir(chemin(partage)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Calvora"});
        EXPECT_TRUE(QFile::exists(chemin(partage + "/Calvora/Quarvel.mdb")));
        ASSERT_TRUE(f_->base());
        EXPECT_EQ(f_->base()->chemin(), chemin(partage + "/Calvora/Quarvel.mdb"));
    }
}

TEST_F(Maintenance, ChangementDuCheminDeLaBase)
{
    preparer();
    QDir(dossier_->path()).mkdir("partage");
    ASSERT_TRUE(Store::creer(chemin("partage/Quarvel.mdb")));
    ASSERT_TRUE(demarrer());
    script_.reponses = {Reponse::Oui, Reponse::Oui};
    script_.fichiersAChoisir = {chemin("partage/Quarvel.mdb")};
    controle<QAction>("mnuCheminBDD")->trigger();
    EXPECT_EQ(script_.textes(),
              (QStringList{"Le chemin actuel est : " + chemin("Quarvel.mdb"), "Changer le chemin de la base de données ?",
                           "Vous devez avoir, préalablement, copié les fichiers nécessaires au programme dans un autre "
                           "répertoire.",
                           "Continuer ?",
                           "Indiquez le chemin de votre base de données.\n\nPour cela, sélectionnez le fichier "
                           "'Quarvel.mdb', qui se situe dans le répertoire choisi.",
                           "Chemin de la base de données 'Quarvel.mdb' : \n\n" + chemin("partage/Quarvel.mdb"),
                           "Le programme doit être redémarré."}));
    EXPECT_EQ(fichier(kFichierChemin), chemin("partage") + "\r\n");
    EXPECT_EQ(script_.programmes, QStringList{chemin("Quarvel")});
    EXPECT_FALSE(f_->isVisible());
}

// The folder of an older program, whose Quarvel.mdb is an Access (Jet) file: the path
// is taken, and the next start converts the store, as it does in any data folder.
TEST_F(Maintenance, ChangementVersLeDossierDUnAncienProgramme)
{
    preparer();
    QDir(dossier_->path()).mkdir("ancien");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"), chemin("ancien/Quarvel.mdb")));
    QFile::setPermissions(chemin("ancien/Quarvel.mdb"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(demarrer());
    script_.reponses = {Reponse::Oui, Reponse::Oui};
    script_.fichiersAChoisir = {chemin("ancien/Quarvel.mdb")};
    controle<QAction>("mnuCheminBDD")->trigger();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Le programme doit être redémarré.")) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(fichier(kFichierChemin), chemin("ancien") + "\r\n");
    arreter();
    script_.oublier();
    // The folder came without its Medecin.ini: the doctors the store names are offered.
    script_.reponses = {Reponse::Oui};
    ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("au format Access (Jet)")));
    EXPECT_EQ(formatBase(chemin("ancien/Quarvel.mdb")), FormatBase::Sqlite);
    EXPECT_GT(*f_->base()->compter("Visite"), 0);
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")),
              (QStringList{"  DR HÉLÈNE DUPRÉ", "  DUPONT", "  LÉA ŒUVRARD", "  MARTIN"}));
    EXPECT_TRUE(QFile::exists(chemin("ancien/Medecin.ini")));
}

TEST_F(Maintenance, ChangementVersUnDossierSansBaseRefuse)
{
    // Another .mdb, in a folder without a store, or beside a file that is no store:
    // the path is kept and the program goes on.
    // An Access file cut short is no store either, nor an Access file of something else.
    const char* cas[] = {"autre/Ostrel.mdb", "vide/Quarvel.mdb", "coupee/Quarvel.mdb", "table/Quarvel.mdb"};
    preparer();
    for (const char* d : {"autre", "vide", "coupee", "table"})
        QDir(dossier_->path()).mkpath(d);
    ASSERT_TRUE(Store::creer(chemin("autre/Ostrel.mdb")));
    ASSERT_TRUE(ecrireLignes(chemin("vide/Quarvel.mdb"), {"pas une base"}));
    {
        QFile jet(QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"));
        QFile coupee(chemin("coupee/Quarvel.mdb"));
        ASSERT_TRUE(jet.open(QIODevice::ReadOnly) && coupee.open(QIODevice::WriteOnly));
        coupee.write(jet.read(2048));
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/testV1997.mdb"), chemin("table/Quarvel.mdb")));
    // And an Access store damaged: cut short after its header, or so that its reading
    // loops.
    const LimiteLecteurJet limite;
    std::vector<std::string> dossiers;
    for (const auto& abime : jetsAbimes("Quarvel.mdb")) {
        dossiers.push_back("abimee" + std::to_string(dossiers.size()));
        QDir(dossier_->path()).mkpath(QString::fromStdString(dossiers.back()));
        QFile f(chemin(QString::fromStdString(dossiers.back() + "/Quarvel.mdb")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(abime.octets);
    }
    std::vector<std::string> tous(std::begin(cas), std::end(cas));
    for (const auto& d : dossiers)
        tous.push_back(d + "/Quarvel.mdb");
    ASSERT_TRUE(demarrer());
    for (const std::string& s : tous) {
        const char* c = s.c_str();
        script_.oublier();
        script_.reponses = {Reponse::Oui, Reponse::Oui};
        script_.fichiersAChoisir = {chemin(c)};
        controle<QAction>("mnuCheminBDD")->trigger();
        EXPECT_EQ(script_.dernier().icone, Icone::Critique) << c;
        EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("Le chemin actuel est conservé"))) << c;
        EXPECT_EQ(fichier(kFichierChemin), dossier_->path() + "\r\n") << c;
        EXPECT_TRUE(script_.programmes.isEmpty()) << c;
        EXPECT_TRUE(f_->isVisible()) << c;
    }
}

TEST_F(Maintenance, ChangementDuCheminAnnule)
{
    preparer();
    ASSERT_TRUE(demarrer());
    script_.reponses = {Reponse::Oui, Reponse::Oui};
    controle<QAction>("mnuCheminBDD")->trigger();
    EXPECT_EQ(script_.textes().last(), QStringLiteral("Chemin invalide ; fin de programme !"));
    EXPECT_FALSE(f_->isVisible());
    EXPECT_TRUE(script_.programmes.isEmpty());
    EXPECT_EQ(fichier(kFichierChemin), dossier_->path() + "\r\n");
}

} // namespace calvora::test

namespace calvora::test {

// A purge makes a safety copy first; restoring it brings every row back, the store as
// it was before the restore being copied in its turn.
TEST_F(Maintenance, PurgePuisRestaurationDeLaSauvegarde)
{
    installer({"Dupont"});
    {
        auto s = base();
        s->ajouterLabo("ALPHA");
        std::vector<LigneVisite> v;
        for (int j = 1; j <= 20; ++j)
            v.push_back({0, "DUPONT", "ALPHA", QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0')), "03", "2012", ""});
        ASSERT_TRUE(s->ajouterVisites(v));
    }
    ASSERT_TRUE(demarrer());
    script_.saisiesAFaire = {QStringLiteral("2012")};
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuPurger")->trigger();
    EXPECT_EQ(*f_->base()->compter("Visite"), 0);
    const QStringList copies = sauvegardes(dossier_->path());
    ASSERT_EQ(copies.size(), 1);
    {
        auto copie = Store::ouvrir(copies[0]);
        ASSERT_TRUE(copie);
        EXPECT_EQ(*copie->compter("Visite"), 20);
    }
    script_.oublier();
    script_.fichiersAChoisir = {copies[0]};
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuRestaurer")->trigger();
    ASSERT_GE(script_.messages.size(), 2u);
    EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("Remplacer la base de données par la sauvegarde")));
    EXPECT_EQ(script_.messages[0].defaut, Reponse::Non);
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("La sauvegarde a été restaurée. Le programme doit être redémarré."));
    EXPECT_EQ(script_.programmes, QStringList{chemin("Quarvel")});
    EXPECT_EQ(*base()->compter("Visite"), 20);
    // The purged store was kept too.
    ASSERT_EQ(sauvegardes(dossier_->path()).size(), 2);
    EXPECT_EQ(*Store::ouvrir(sauvegardes(dossier_->path())[0])->compter("Visite"), 0);
}

// After "Copier et déplacer" the workstation works in the copied folder until it
// restarts: a restore there replaces that folder's store, and the restart that follows
// opens that store (before, it opened the folder CheminBase.cfg names, and the restored
// visits were not in the book shown). CheminBase.cfg is not rewritten.
TEST_F(Maintenance, RestaurationDansLeDossierCopieRedemarreSurLui)
{
    preparer();
    QDir(dossier_->path()).mkdir("partage");
    ASSERT_TRUE(demarrer());
    copierVers(chemin("partage"));
    ASSERT_EQ(f_->repertoireDonnees(), chemin("partage"));
    ASSERT_GT(f_->base()->ajouterVisite({0, "MARTIN", "GAMMA", "07", "03", "2014", ""}), 0);
    ASSERT_TRUE(faireSauvegarde(chemin("partage")));
    ASSERT_GT(f_->base()->ajouterVisite({0, "MARTIN", "GAMMA", "08", "03", "2014", ""}), 0);
    const QString cfgAvant = fichier(kFichierChemin);
    script_.oublier();
    script_.fichiersAChoisir = {sauvegardes(chemin("partage")).first()};
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuRestaurer")->trigger();
    ASSERT_EQ(script_.dernier().texte, QStringLiteral("La sauvegarde a été restaurée. Le programme doit être redémarré."));
    ASSERT_EQ(script_.programmes, QStringList{chemin("Quarvel")});
    const QStringList arguments = script_.argumentsLances.back();
    EXPECT_EQ(arguments, (QStringList{"--donnees", chemin("partage")}));
    EXPECT_EQ(fichier(kFichierChemin), cfgAvant);

    // The program started as the restart starts it.
    arreter();
    f_ = std::make_unique<FrmLabo>(dossier_->path());
    f_->imposerDossierDonnees(arguments.value(1));
    ASSERT_TRUE(f_->demarrer());
    EXPECT_EQ(f_->repertoireDonnees(), chemin("partage"));
    EXPECT_EQ(f_->base()->chemin(), chemin("partage/Quarvel.mdb"));
    EXPECT_EQ(*f_->base()->compter("Visite"), 4);

    // A restore in the folder CheminBase.cfg names restarts as before, with no argument.
    arreter();
    ASSERT_TRUE(demarrer());
    ASSERT_TRUE(faireSauvegarde(dossier_->path()));
    script_.oublier();
    script_.fichiersAChoisir = {sauvegardes(dossier_->path()).first()};
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuRestaurer")->trigger();
    ASSERT_EQ(script_.programmes.size(), 2);
    EXPECT_EQ(script_.programmes.last(), chemin("Quarvel"));
    EXPECT_TRUE(script_.argumentsLances.back().isEmpty());
}

// A restore replaces the store file: while another workstation's Calvora (a process of
// its own) holds the store, it would go on writing into the replaced file and all it
// booked from then on would be lost. Refused, saying so; the store, the copies and the
// program as they were.
TEST_F(Maintenance, RestaurationRefuseePendantQuUnAutrePosteTravaille)
{
    preparer();
    ASSERT_TRUE(faireSauvegarde(dossier_->path()));
    ASSERT_TRUE(demarrer());
    ASSERT_GT(f_->base()->ajouterVisite({0, "MARTIN", "GAMMA", "07", "03", "2014", ""}), 0);
    const QStringList copies = sauvegardes(dossier_->path());
    const auto poste = autrePosteOuvert(dossier_->path());
    ASSERT_EQ(poste->state(), QProcess::Running);
    script_.oublier();
    script_.fichiersAChoisir = {copies.first()};
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuRestaurer")->trigger();
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("sur ce poste ou sur un autre")))
        << script_.dernier().texte.toStdString();
    EXPECT_TRUE(script_.dernier().texte.endsWith(QStringLiteral("La base de données n'a pas été remplacée.")));
    EXPECT_TRUE(script_.programmes.isEmpty());
    EXPECT_EQ(sauvegardes(dossier_->path()), copies);
    EXPECT_EQ(*base()->compter("Visite"), 4);
    // This workstation goes on working on its store, holding its share again.
    ASSERT_TRUE(f_->base());
    EXPECT_GT(f_->base()->ajouterVisite({0, "MARTIN", "GAMMA", "08", "03", "2014", ""}), 0);
    poste->kill();
    poste->waitForFinished();
    EXPECT_FALSE(autrePosteSeul(dossier_->path())->state() == QProcess::Running);
}

// Restoring reads and checks the copy chosen before anything is copied or replaced,
// and takes no copy away: the oldest of twenty restored stays, with every other one; a
// file of the folder that is not a store of the program, or one cut short, is refused
// with the store and the copies as they were.
TEST_F(Maintenance, RestaurerGardeLesCopiesEtRefuseCeQuiNEstPasUneBase)
{
    preparer();
    const QString dossier = chemin(kDossierSauvegardes);
    // Twenty copies, the oldest of a store holding one visit more for each later one.
    for (int i = 0; i < kSauvegardesGardees; ++i) {
        ASSERT_TRUE(faireSauvegarde(dossier_->path()));
        base()->ajouterVisite({0, "DUPONT", "GAMMA", "01", "04", "2015", ""});
    }
    const QStringList copies = sauvegardes(dossier_->path());
    ASSERT_EQ(copies.size(), kSauvegardesGardees);
    const QString pasUneBase = QDir(dossier).filePath(QStringLiteral("Quarvel 2000-01-01 00.00.00.000.mdb"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(pasUneBase.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE Notes (Texte TEXT); INSERT INTO Notes VALUES ('x')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const QString coupee = QDir(dossier).filePath(QStringLiteral("Quarvel 2000-01-02 00.00.00.000.mdb"));
    {
        QFile de(copies.first());
        ASSERT_TRUE(de.open(QIODevice::ReadOnly));
        QFile vers(coupee);
        ASSERT_TRUE(vers.open(QIODevice::WriteOnly));
        vers.write(de.read(de.size() / 2));
    }
    // Another program's file whose tables bear the program's names: restored, the start
    // rewrote it to this version's layout and the book came back empty.
    const QString memesNoms = QDir(dossier).filePath(QStringLiteral("Quarvel 2000-01-03 00.00.00.000.mdb"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(memesNoms.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "CREATE TABLE Labo (Id INTEGER PRIMARY KEY, Raison TEXT); CREATE TABLE Visite (Id, Quand);"
                     "CREATE TABLE Passage (Id, Combien); CREATE TABLE Produit (Id, Nom);"
                     "INSERT INTO Labo VALUES (1, 'x')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_TRUE(demarrer());
    const auto restaurer = [&](const QString& choisie) {
        script_.oublier();
        script_.fichiersAChoisir = {choisie};
        script_.reponses = {Reponse::Oui};
        controle<QAction>("mnuRestaurer")->trigger();
    };
    // What each says: the file chosen is at fault, never the store in use (a copy cut
    // short is no reason to repair the store).
    const std::vector<std::pair<QString, QString>> refusees = {
        {pasUneBase, QStringLiteral("n'est pas une sauvegarde utilisable")},
        {coupee, QStringLiteral("est incomplète ou endommagée")},
        {memesNoms, QStringLiteral("n'est pas une base de Calvora : sa table Labo")},
    };
    for (const auto& [refusee, dit] : refusees) {
        SCOPED_TRACE(refusee.toStdString());
        restaurer(refusee);
        EXPECT_EQ(script_.dernier().icone, Icone::Critique);
        EXPECT_TRUE(script_.dernier().texte.endsWith(QStringLiteral("La base de données n'a pas été remplacée.")))
            << script_.dernier().texte.toStdString();
        EXPECT_TRUE(script_.dernier().texte.contains(dit)) << script_.dernier().texte.toStdString();
        EXPECT_FALSE(script_.dernier().texte.contains(QStringLiteral("Réparer et compacter")));
        EXPECT_TRUE(script_.programmes.isEmpty());
        EXPECT_EQ(*f_->base()->compter("Visite"), 3 + kSauvegardesGardees);
        EXPECT_EQ(sauvegardes(dossier_->path()).size(), kSauvegardesGardees + 3);
        EXPECT_FALSE(QFile::exists(chemin(kBase) + QStringLiteral(".restauration")));
    }
    ASSERT_TRUE(QFile::remove(pasUneBase) && QFile::remove(coupee) && QFile::remove(memesNoms));

    restaurer(copies.last());
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("La sauvegarde a été restaurée. Le programme doit être redémarré."));
    EXPECT_EQ(*base()->compter("Visite"), 3);
    // Every copy is still there, the one restored among them, with the store as it was.
    const QStringList apres = sauvegardes(dossier_->path());
    ASSERT_EQ(apres.size(), kSauvegardesGardees + 1);
    for (const QString& c : copies)
        EXPECT_TRUE(apres.contains(c)) << c.toStdString();
    EXPECT_EQ(*Store::ouvrir(apres.first())->compter("Visite"), 3 + kSauvegardesGardees);
}

// The export from the menu: the doctor chosen, every visit of his in the file, said
// where it is.
TEST_F(Maintenance, ExportDesRendezVousDuMedecin)
{
    installer({"Dupont", "Martin"});
    {
        auto s = base();
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", "10H30"});
        s->ajouterVisite({0, "DUPONT", "BETA", "06", "03", "2014", ""});
        s->ajouterVisite({0, "MARTIN", "GAMMA", "07", "03", "2014", ""});
    }
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    script_.oublier();
    QDir(dossier_->path()).mkdir("agenda");
    script_.dossiersAChoisir = {chemin("agenda")};
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuExporter")->trigger();
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Exporter seulement les rendez-vous de DUPONT ?\n\n"
                                                        "Oui : ceux de DUPONT seulement.\n"
                                                        "Non : ceux de tous les médecins."));
    EXPECT_TRUE(script_.messages[1].texte.startsWith(QStringLiteral("2 rendez-vous écrits dans :")))
        << script_.messages[1].texte.toStdString();
    const QString ics = fichier("agenda/Rendez-vous DUPONT.ics");
    EXPECT_EQ(ics.count(QStringLiteral("BEGIN:VEVENT")), 2);
    EXPECT_TRUE(ics.contains(QStringLiteral("DTSTART;TZID=Europe/Paris:20140305T103000")));
    EXPECT_FALSE(ics.contains(QStringLiteral("GAMMA")));
}

// Exports one after the other, as a practice makes them for a phone that imports each:
// every doctor's visits when asked for although a doctor is chosen, the count of the
// events written, a visit whose date does not exist told; then a visit deleted and
// another booked: the next file cancels the deleted one by its UID. Copied with the
// data to another folder, the visits keep their UIDs. Read by a parser the program
// does not use.
TEST_F(Maintenance, ExportsSuccessifsAnnoncentLesChangements)
{
    installer({"Dupont", "Martin"});
    {
        auto s = base();
        s->ajouterVisite({0, "DUPONT", "ALPHA", "16", "12", "2014", "10H30"});
        s->ajouterVisite({0, "DUPONT", "BETA", "18", "12", "2014", ""});
        s->ajouterVisite({0, "MARTIN", "GAMMA", "16", "12", "2014", ""});
        s->ajouterVisite({0, "DUPONT", "DELTA", "31", "02", "2014", ""});
    }
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    QDir(dossier_->path()).mkdir("agenda");
    const QString nom = kExportTous;
    const auto exporter = [&] { return exporterTous(); };
    const QStringList premier = exporter();
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_EQ(script_.messages[1].icone, Icone::Exclamation);
    EXPECT_EQ(script_.messages[1].texte,
              QStringLiteral("3 rendez-vous écrits dans :\n") + QDir::toNativeSeparators(chemin(nom)) +
                  QStringLiteral("\n\nOuvrez ce fichier avec l'agenda du téléphone ou de l'ordinateur ; un nouvel "
                                 "export met à jour les rendez-vous déjà importés.\n\n"
                                 "Ces rendez-vous n'ont pas été écrits, leur date n'existe pas :\n"
                                 "  31/02/2014 : DELTA avec DUPONT\n"
                                 "Supprimez-les de la liste des rendez-vous du laboratoire, puis reprenez-les à la "
                                 "bonne date."));
    // The events as the parser read them, but their UIDs, in a fixed order.
    const auto sansUid = [](const QStringList& evenements) {
        QStringList r;
        for (const QString& e : evenements)
            r << e.section(QLatin1Char('|'), 1);
        r.sort();
        return r;
    };
    const QString alpha16 = QStringLiteral("0|CONFIRMED|2014-12-16T10:30:00+01:00 Europe/Paris|0:30:00|"
                                           "Visite médicale : ALPHA (DUPONT)|OPAQUE");
    const QString beta = QStringLiteral("0|CONFIRMED|2014-12-18|2014-12-19|Visite médicale : BETA (DUPONT)|TRANSPARENT");
    const QString gamma = QStringLiteral("0|CONFIRMED|2014-12-16|2014-12-17|Visite médicale : GAMMA (MARTIN)|TRANSPARENT");
    const auto trie = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(sansUid(premier), trie({alpha16, beta, gamma}));
    const auto uidDe = [](const QStringList& evenements, const QString& reste) {
        for (const QString& e : evenements)
            if (e.section(QLatin1Char('|'), 1) == reste)
                return e.section(QLatin1Char('|'), 0, 0);
        return QString();
    };
    const QString uid16 = uidDe(premier, alpha16);

    // The visit of the 16th deleted, one booked on the 17th.
    ASSERT_TRUE(f_->base()->supprimerVisite("16", "12", "2014", "ALPHA", "DUPONT"));
    ASSERT_GT(f_->base()->ajouterVisite({0, "DUPONT", "ALPHA", "17", "12", "2014", "10H30"}), 0);
    const QStringList second = exporter();
    EXPECT_TRUE(script_.messages[1].texte.startsWith(QStringLiteral("3 rendez-vous écrits dans :")));
    EXPECT_TRUE(script_.messages[1].texte.contains(
        QStringLiteral("\n\n1 rendez-vous supprimés depuis un export précédent y sont marqués annulés : l'agenda qui "
                       "les avait reçus les retire.")))
        << script_.messages[1].texte.toStdString();
    const QString alpha17 = QStringLiteral("0|CONFIRMED|2014-12-17T10:30:00+01:00 Europe/Paris|0:30:00|"
                                           "Visite médicale : ALPHA (DUPONT)|OPAQUE");
    const QString annulee = QStringLiteral("1|CANCELLED|2014-12-16T10:30:00+01:00 Europe/Paris|0:30:00|"
                                           "Visite médicale : ALPHA (DUPONT)|OPAQUE");
    EXPECT_EQ(sansUid(second), trie({alpha17, annulee, beta, gamma}));
    EXPECT_EQ(uidDe(second, annulee), uid16);
    EXPECT_NE(uidDe(second, alpha17), uid16);
    EXPECT_EQ(uidDe(second, beta), uidDe(premier, beta));
    EXPECT_EQ(uidDe(second, gamma), uidDe(premier, gamma));
    EXPECT_NE(uidDe(second, beta), uidDe(second, gamma));

    // BETA's visit moved to the 19th: the same event updated, its SEQUENCE raised; no
    // cancellation, no second event.
    const LigneVisite b = f_->base()->visitesJour("DUPONT", "18", "12", "2014")->front();
    ASSERT_EQ(f_->base()
                  ->deplacerVisite(b.num, b, {b.num, "DUPONT", "BETA", "19", "12", "2014", ""},
                                   [](int, const QString&) { return true; })
                  .etat,
              Store::Deplacement::Etat::Deplacee);
    const QStringList troisieme = exporter();
    const QString beta19 = QStringLiteral("1|CONFIRMED|2014-12-19|2014-12-20|Visite médicale : BETA (DUPONT)|TRANSPARENT");
    EXPECT_EQ(sansUid(troisieme), trie({alpha17, annulee, beta19, gamma}));
    EXPECT_EQ(uidDe(troisieme, beta19), uidDe(premier, beta));

    // The data copied to another folder, where the program now works: the same events.
    QDir(dossier_->path()).mkdir("copie");
    copierVers(chemin("copie"));
    ASSERT_EQ(f_->base()->chemin(), chemin("copie/Quarvel.mdb"));
    EXPECT_EQ(exporter(), troisieme);
}

// A year purged after an export: the next export tells no phone that its visits were
// cancelled (they are the doctors' past), and its record forgets them; a visit deleted
// the same day is cancelled, as always.
TEST_F(Maintenance, UnePurgeNAnnonceAucuneAnnulation)
{
    installer({"Dupont", "Martin"});
    {
        auto s = base();
        s->ajouterVisite({0, "DUPONT", "ALPHA", "16", "12", "2012", ""});
        s->ajouterVisite({0, "DUPONT", "BETA", "17", "12", "2012", ""});
        s->ajouterVisite({0, "DUPONT", "GAMMA", "05", "03", "2014", ""});
        s->ajouterVisite({0, "DUPONT", "DELTA", "06", "03", "2014", ""});
    }
    ASSERT_TRUE(demarrer());
    choisirMedecin("DUPONT");
    QDir(dossier_->path()).mkdir("agenda");
    const auto exporter = [&] { return exporterTous(); };
    ASSERT_EQ(exporter().size(), 4);

    ASSERT_TRUE(f_->base()->supprimerVisite("06", "03", "2014", "DELTA", "DUPONT"));
    script_.oublier();
    script_.saisiesAFaire = {QStringLiteral("2012")};
    script_.reponses = {Reponse::Oui};
    controle<QAction>("mnuPurger")->trigger();
    ASSERT_EQ(script_.textes(),
              (QStringList{"Purger l'année 2012 ? ", "Il est conseillé de réparer et compacter la base de données."}));
    EXPECT_FALSE(fichier("Agenda_exporte.txt").contains(QStringLiteral("\t2012")));

    for (int fois = 0; fois < 2; ++fois) {
        SCOPED_TRACE(fois);
        const QStringList e = exporter();
        EXPECT_TRUE(script_.messages[1].texte.contains(QStringLiteral("\n\n1 rendez-vous supprimés depuis un export "
                                                                      "précédent y sont marqués annulés")))
            << script_.messages[1].texte.toStdString();
        EXPECT_EQ(e.size(), 2) << e.join('\n').toStdString();
        EXPECT_EQ(e.filter(QStringLiteral("CANCELLED")).size(), 1);
        EXPECT_EQ(e.filter(QStringLiteral("2012-")), QStringList());
    }
}

// The record of the earlier exports cannot be read (a folder stands in its place):
// writing the file without it would present every visit as new and cancel nothing, so
// nothing is written and the user is told what to do.
TEST_F(Maintenance, ExportSansSonRegistreNEcritRien)
{
    installer({"Dupont"});
    base()->ajouterVisite({0, "DUPONT", "ALPHA", "16", "12", "2014", "10H30"});
    ASSERT_TRUE(QDir(dossier_->path()).mkpath("Agenda_exporte.txt/x"));
    ASSERT_TRUE(demarrer());
    script_.oublier();
    script_.dossiersAChoisir = {dossier_->path()};
    controle<QAction>("mnuExporter")->trigger();
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("Le fichier ") +
                                                   QDir::toNativeSeparators(chemin("Agenda_exporte.txt")) +
                                                   QStringLiteral(" n'a pas pu être lu")))
        << script_.dernier().texte.toStdString();
    EXPECT_TRUE(script_.dernier().texte.endsWith(QStringLiteral("\n\nLe fichier d'agenda n'a pas été écrit.")));
    EXPECT_FALSE(QFile::exists(chemin("Rendez-vous DUPONT.ics")));
}

} // namespace calvora::test

namespace calvora::test {

// Copying to a server that cannot be reached: one French sentence says what failed;
// nothing else happens, and the practice stays on its file.
TEST_F(Maintenance, CopieVersUnServeurInjoignable)
{
    preparer();
    ASSERT_TRUE(demarrer());
    script_.saisiesAFaire = {QStringLiteral("host=/dossier/absent dbname=cabinet")};
    controle<QAction>("mnuServeur")->trigger();
    EXPECT_EQ(script_.derniereSaisie().defaut, QString());
    EXPECT_FALSE(QFile::exists(chemin("Serveur.cfg")));
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_TRUE(script_.dernier().texte.startsWith(
        QStringLiteral("Le serveur de base de données n'a pas pu être joint avec « host=/dossier/absent dbname=cabinet »")))
        << script_.dernier().texte.toStdString();
}

// Another workstation works on the store: what it booked during or after a copy to a
// server would stay behind in the file. The copy is refused before anything is asked.
TEST_F(Maintenance, CopieVersUnServeurAttendLesAutresPostes)
{
    preparer();
    ASSERT_TRUE(demarrer());
    const auto poste = autrePosteOuvert(dossier_->path());
    ASSERT_EQ(poste->state(), QProcess::Running);
    script_.saisiesAFaire = {QStringLiteral("host=/dossier/absent dbname=cabinet")};
    controle<QAction>("mnuServeur")->trigger();
    EXPECT_TRUE(script_.saisies.empty());
    script_.saisiesAFaire.clear();
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_EQ(script_.dernier().texte,
              QStringLiteral("La base de données est ouverte par Calvora (ou Mirade), sur ce poste ou sur un autre : "
                             "fermez-le partout ailleurs, puis recommencez.\n\nCe qu'un autre poste enregistrerait pendant ou après la "
                             "copie ne serait pas sur le serveur."));
    EXPECT_FALSE(QFile::exists(chemin("Serveur.cfg")));
    poste->kill();
    poste->waitForFinished();
    // This workstation still holds its share of the store: a repair waits for it.
    std::unique_ptr<VerrouBase> reparation;
    EXPECT_EQ(VerrouBase::prendre(dossier_->path(), VerrouBase::Mode::Exclusif, &reparation), VerrouBase::Resultat::Occupe);
}

} // namespace calvora::test
