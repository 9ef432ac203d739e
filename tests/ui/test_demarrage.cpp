#include "DisquePlein.h"
#include "ui/Fixture.h"
#include "JetAbimes.h"

#include "agenda/Calendrier.h"
#include "agenda/Impressions.h"
#include "pages/ListesUi.h"
#include "doctors/Medecins.h"
#include "common/Traductions.h"
#include "mainwindow/Echelle.h"
#include "store/LecteurJet.h"
#include "store/MiseAJour.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/Preferences.h"
#include "store/Verrou.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <thread>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTest>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <sqlite3.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace calvora::test {

using Demarrage = FenetreTest;
using Ecran = FenetreTest;

// The store of an older program brought without its Medecin.ini names its doctors in
// its visits and allowances: they are offered for the list, written only when the user
// says yes; without them, none of its visits would show.
TEST_F(Demarrage, MedecinsDeLaBaseProposesSansMedecinIni)
{
    for (const Reponse reponse : {Reponse::Non, Reponse::Oui}) {
        SCOPED_TRACE(reponse == Reponse::Oui ? "Oui" : "Non");
        arreter();
        QFile::remove(chemin(kBase));
        QFile::remove(chemin(kFichierMedecins));
        installer();
        {
            auto s = base(kBase);
            s->ajouterVisite({0, "MARTIN", "ALPHA", "05", "03", "2014", ""});
            s->ajouterVisite({0, "DUPONT", "ALPHA", "06", "03", "2014", ""});
            s->ajouterVisite({0, "dupont ", "BETA", "07", "03", "2014", ""});
            ASSERT_TRUE(s->ajouterPassages({{"ALPHA", "LEROY"}}));
        }
        script_.oublier();
        script_.reponses = {reponse};
        ASSERT_TRUE(demarrer());
        ASSERT_FALSE(script_.messages.empty());
        EXPECT_EQ(script_.messages[0].texte,
                  QStringLiteral("Le fichier %1 n'existe pas, mais la base de données nomme 3 médecin(s) dans ses "
                                 "rendez-vous : DUPONT, LEROY, MARTIN.\n\nLes inscrire dans la liste des médecins ?"
                                 "\n\n(Pensez aussi à reprendre les fichiers des jours d'absence et du nombre maximum "
                                 "de visites de chacun, s'ils existent.)")
                      .arg(QDir::toNativeSeparators(chemin(kFichierMedecins))));
        EXPECT_EQ(script_.messages[0].icone, Icone::Question);
        if (reponse == Reponse::Non) {
            EXPECT_EQ(script_.textes().mid(1),
                      QStringList{"Commencez par inscrire le nom des médecins concernés par ce programme.\n"
                                  "Vous inscrirez ensuite les laboratoires au fur et à mesure."});
            EXPECT_FALSE(QFile::exists(chemin(kFichierMedecins)));
            EXPECT_TRUE(lignes(controle<ListeChoix>("LstMed")).isEmpty());
            continue;
        }
        EXPECT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
        EXPECT_EQ(fichier(kFichierMedecins), QStringLiteral("DUPONT\r\nLEROY\r\nMARTIN\r\n"));
        EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), (QStringList{"  DUPONT", "  LEROY", "  MARTIN"}));
        choisirMedecin("DUPONT");
        EXPECT_EQ(f_->medecinSelectionne(), QStringLiteral("DUPONT"));
    }
}

TEST_F(Demarrage, PremierLancementSurUneInstallationNeuve)
{
    livrerBaseVide();
    ASSERT_TRUE(demarrer());
    ASSERT_EQ(script_.messages.size(), 3u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Information);
    EXPECT_EQ(script_.messages[0].texte,
              QStringLiteral("Le chemin de la base de données est, par défaut, le répertoire du programme."));
    EXPECT_EQ(script_.messages[0].titre, QStringLiteral("Calvora"));
    EXPECT_EQ(script_.messages[1].icone, Icone::Aucune);
    EXPECT_EQ(script_.messages[1].boutons, Boutons::Ok);
    EXPECT_EQ(script_.messages[1].texte,
              QStringLiteral("Si vous voulez installer une version réseau, il vous faudra :\n\n"
                             "1- Transférer les fichiers nécessaires dans un répertoire choisi du serveur.\n"
                             "2- Définir le chemin de la base de données.\n\n(le tout à partir des menus dédiés)."));
    EXPECT_EQ(script_.messages[2].texte,
              QStringLiteral("Commencez par inscrire le nom des médecins concernés par ce programme.\n"
                             "Vous inscrirez ensuite les laboratoires au fur et à mesure."));
    EXPECT_EQ(fichier(kFichierChemin), QDir::cleanPath(dossier_->path()) + "\r\n");
    EXPECT_TRUE(QFile::exists(chemin(kBase)));
    EXPECT_FALSE(QFile::exists(chemin(kBaseLivree)));
    EXPECT_EQ(fichier("Vs.ini"), QStringLiteral("100,0,0,0\r\n"));
    // It holds the store it installed, as every start does: a repair waits for it.
    std::unique_ptr<VerrouBase> reparation;
    EXPECT_EQ(VerrouBase::prendre(dossier_->path(), VerrouBase::Mode::Exclusif, &reparation),
              VerrouBase::Resultat::Occupe);

    // The frame as it starts.
    EXPECT_EQ(f_->windowTitle(), QStringLiteral("    Gestion de la visite médicale"));
    EXPECT_EQ(controle<QTabWidget>("TS")->count(), 2);
    EXPECT_EQ(controle<QTabWidget>("TS")->tabText(0), QStringLiteral("Agenda"));
    EXPECT_EQ(controle<QTabWidget>("TS")->tabText(1), QStringLiteral("Laboratoire"));
    EXPECT_EQ(entrees(controle<QComboBox>("CboAn")), (QStringList{"2014", "2015", "2016", "2017"}));
    EXPECT_EQ(controle<QComboBox>("CboAn")->currentText(), QStringLiteral("2014"));
    EXPECT_EQ(controle<QLabel>("LblRVJ")->text(), QStringLiteral("Rendez-vous du jour : 10/03/2014"));
    EXPECT_TRUE(controle<QLabel>("Lblversion")->text().endsWith(QStringLiteral("[Version 1.1.1]")));
    EXPECT_FALSE(moisAffiche());
    EXPECT_FALSE(f_->medecinChoisi());
    EXPECT_FALSE(controle<QAction>("mnuHeure")->isChecked());
    EXPECT_FALSE(controle<QAction>("mnuProduits")->isChecked());
    EXPECT_TRUE(controle<QLabel>("LblPass")->isHidden());
}

namespace {
unsigned droitsDe(const QString& chemin)
{
    struct stat st {};
    return ::stat(QFile::encodeName(chemin).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
}
} // namespace

// A first start from nothing, as a new process starts (the session's usual mask, 022):
// every file it and its first hour of work make in the data folder is the owner's
// alone, or also the group's when the folder is shared by the practice's group; never
// other accounts'. What the user exports where he chooses keeps the session's mask.
TEST_F(Demarrage, PremierLancementFichiersAuxDroitsDuDossier)
{
    const mode_t avant = ::umask(022);
    for (const auto& [dossier, attendu] : {std::pair{0700u, 0600u}, std::pair{02770u, 0660u}}) {
        SCOPED_TRACE(dossier);
        arreter();
        script_.oublier();
        QDir(dossier_->path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dossier_->path()));
        ASSERT_EQ(::chmod(QFile::encodeName(dossier_->path()).constData(), dossier), 0);
        ::umask(022);
        livrerBaseVide();
        ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
        ASSERT_TRUE(ajouterMedecinFichier(dossier_->path(), "DUPONT"));
        const QString ligne = ligneMedecin("DUPONT");
        ASSERT_TRUE(ecrireLignes(chemin(nomFichierAbsences(ligne)), {"01/04/2014"}));
        ASSERT_TRUE(ecrireLignes(chemin(nomFichierPlafonds(ligne)), {"1,2,3,4,5"}));
        controle<QAction>("mnuSauvegarder")->trigger();
        ASSERT_EQ(sauvegardes(dossier_->path()).size(), 1) << script_.textes().join(" | ").toStdString();
        // A restore keeps the store it replaces as a safety copy too.
        script_.oublier();
        script_.fichiersAChoisir = {sauvegardes(dossier_->path()).first()};
        script_.reponses = {Reponse::Oui};
        controle<QAction>("mnuRestaurer")->trigger();
        ASSERT_EQ(script_.dernier().texte, QStringLiteral("La sauvegarde a été restaurée. Le programme doit être redémarré."))
            << script_.textes().join(" | ").toStdString();
        const QStringList copies = sauvegardes(dossier_->path());
        ASSERT_EQ(copies.size(), 2);
        const QString donnees = dossier_->path() + '/';
        for (const QString& f : {chemin(kBase), chemin(kFichierChemin), chemin("Vs.ini"), chemin("Medecin.ini"),
                                 chemin(nomFichierAbsences(ligne)), chemin(nomFichierPlafonds(ligne)), copies[0],
                                 copies[1]})
            EXPECT_EQ(droitsDe(f), attendu) << QString(f).remove(donnees).toStdString();
        EXPECT_EQ(droitsDe(chemin(kDossierSauvegardes)), attendu == 0600u ? 0700u : 0770u);

        // The user's own exports, in a folder he chose, after the restart the restore asks
        // for (a new process, the session's mask again).
        arreter();
        ::umask(022);
        ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
        QTemporaryDir ailleurs;
        script_.oublier();
        script_.dossiersAChoisir = {ailleurs.path()};
        controle<QAction>("mnuExporter")->trigger();
        ASSERT_EQ(script_.messages.size(), 1u);
        ASSERT_TRUE(ecrirePdf(documentFeuilleDuJour(QDate(2014, 3, 10), {}), ailleurs.filePath("jour.pdf")));
        for (const QString& f : QDir(ailleurs.path()).entryList(QDir::Files))
            EXPECT_EQ(droitsDe(ailleurs.filePath(f)), 0644u) << f.toStdString();
        EXPECT_EQ(QDir(ailleurs.path()).entryList(QDir::Files).size(), 2);
    }
    arreter();
    ::umask(avant);
}

TEST_F(Demarrage, SecondLancementSansMessage)
{
    installer({"Dupont", "martin"});
    ASSERT_TRUE(demarrer());
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join("|").toStdString();
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), (QStringList{"  DUPONT", "  MARTIN"}));
    EXPECT_EQ(f_->repertoireDonnees(), dossier_->path());
}

TEST_F(Demarrage, RepertoireDesDonneesIntrouvable)
{
    const QString ailleurs = chemin("partage/calvora");
    ASSERT_TRUE(ecrireLignes(chemin(kFichierChemin), {ailleurs}));
    EXPECT_FALSE(demarrer());
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.contains(ailleurs));
    EXPECT_FALSE(QFile::exists(chemin("partage")));
    EXPECT_FALSE(QFile::exists(chemin("Vs.ini")));
}

TEST_F(Demarrage, RepertoireSansBase)
{
    QDir(dossier_->path()).mkdir("donnees");
    ASSERT_TRUE(ecrireLignes(chemin(kFichierChemin), {chemin("donnees")}));
    EXPECT_FALSE(demarrer());
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_TRUE(script_.messages[0].texte.contains(chemin("donnees")));
    EXPECT_TRUE(QDir(chemin("donnees")).isEmpty());
}

TEST_F(Demarrage, DonneesSurUnAutreRepertoire)
{
    // A shipped empty store in the program directory becomes Quarvel.mdb there, where it
    // is not used; the data directory keeps its own store.
    QDir(dossier_->path()).mkdir("donnees");
    ASSERT_TRUE(Store::creer(chemin("donnees/Quarvel.mdb")));
    ASSERT_TRUE(ecrireLignes(chemin("donnees/Medecin.ini"), {"Dupont"}));
    ASSERT_TRUE(ecrireLignes(chemin(kFichierChemin), {chemin("donnees") + "   "}));
    livrerBaseVide();
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(f_->repertoireDonnees(), chemin("donnees"));
    EXPECT_TRUE(QFile::exists(chemin(kBase)));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), QStringList{"  DUPONT"});
}

TEST_F(Demarrage, PreferencesIlliblesDonnentLesValeursParDefaut)
{
    installer({"Dupont"}, QStringLiteral("abc,,999"));
    ASSERT_TRUE(demarrer());
    EXPECT_FALSE(f_->medecinChoisi());
    EXPECT_EQ(controle<QTabWidget>("TS")->count(), 2);
    EXPECT_EQ(f_->preferences().ligne(), QStringLiteral("100,0,0,0"));
}

TEST_F(Demarrage, PreferencesAppliquees)
{
    installer({"Dupont", "Alain", "Martin"}, QStringLiteral("1,1,1,1"));
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(f_->medecinSelectionne(), QStringLiteral("DUPONT"));
    EXPECT_EQ(controle<QLabel>("LblMed")->text(), QStringLiteral("DUPONT"));
    EXPECT_EQ(moisAffiche(), 2);
    EXPECT_EQ(controle<QLabel>("LblMois")->text(), QStringLiteral("Mars"));
    EXPECT_EQ(controle<QTabWidget>("TS")->count(), 3);
    EXPECT_TRUE(controle<QAction>("mnuProduits")->isChecked());
    EXPECT_TRUE(controle<QAction>("mnuHeure")->isChecked());
    EXPECT_TRUE(controle<QCheckBox>("ChkL")->isChecked());
}

TEST_F(Demarrage, MedecinDeLancementAuDelaDeLaListe)
{
    installer({"Dupont", "Martin"}, QStringLiteral("3,0,0,0"));
    ASSERT_TRUE(demarrer());
    EXPECT_FALSE(f_->medecinChoisi());
    EXPECT_FALSE(moisAffiche());
    EXPECT_TRUE(script_.messages.empty());
}

TEST_F(Demarrage, LaboratoiresChargesDansLaListeEtLesQuatreBoites)
{
    installer({"Dupont"});
    {
        auto s = base(kBase);
        for (const char* n : {"zeta", "ALPHA", "Éclair", "beta"})
            s->ajouterLabo(QString::fromUtf8(n));
    }
    ASSERT_TRUE(demarrer());
    const QStringList attendu{"  ALPHA", "  beta", "  Éclair", "  zeta"};
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), attendu);
    EXPECT_EQ(entrees(controle<QComboBox>("CboLs")), attendu);
    EXPECT_EQ(entrees(controle<QComboBox>("CboLh")), attendu);
    EXPECT_EQ(entrees(controle<QComboBox>("CboDs")).size(), 4);
    EXPECT_EQ(entrees(controle<QComboBox>("CboDs")), entrees(controle<QComboBox>("CboDh")));
    EXPECT_EQ(controle<ListeChoix>("LstLabo")->item(0)->toolTip(), QStringLiteral("  ALPHA  "));
}

TEST_F(Demarrage, MenusSurgissants)
{
    installer();
    ASSERT_TRUE(demarrer());
    const auto legendes = [](QMenu* m) {
        QStringList r;
        for (QAction* a : m->actions())
            r << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return r;
    };
    controle<QToolButton>("menu_2")->click();
    EXPECT_EQ(menuOuvert(), controle<QMenu>("mnuParametres"));
    menuOuvert()->close();
    EXPECT_EQ(legendes(controle<QMenu>("mnuParametres")), QStringList{"Paramètres Agenda"});
    EXPECT_EQ(legendes(controle<QMenu>("mnuparaAG")),
              (QStringList{"Jours sans RV pour congés, absence...", "Nombre maximum de labos reçus par jour",
                           "Voir les RV d'un mois pour un médecin"}));
    controle<QToolButton>("menu_4")->click();
    EXPECT_EQ(menuOuvert(), controle<QMenu>("mnuOptions"));
    menuOuvert()->close();
    EXPECT_EQ(legendes(controle<QMenu>("mnuOptions")),
              (QStringList{"Sélectionner un Médecin à l'ouverture du programme", "Enregistrer l'heure des RV", "-",
                           "Gèrer les produits présentés", "-", "Copier et déplacer des fichiers de données",
                           "Changer le chemin de la base de données", "-", "Renommer un labo", "Supprimer un labo",
                           "-", "Supprimer un médecin", "-", "Supprimer un Rendez-vous", "Purger les Rendez-vous",
                           "-", "Réparer et compacter la base de données", "-", "Imprimer", "Bilan de l'année…", "Journal des modifications…",
                           "Exporter les rendez-vous vers un agenda (iCalendar)…", "Agenda en ligne…", "Sauvegarder maintenant",
                           "Restaurer une sauvegarde…", "Copier la base vers un serveur PostgreSQL…"}));
    controle<QToolButton>("menu_5")->click();
    EXPECT_EQ(menuOuvert(), controle<QMenu>("mnuAPropos"));
    menuOuvert()->close();
    EXPECT_EQ(legendes(controle<QMenu>("mnuAPropos")), (QStringList{"M'écrire ...", "Mon site Ouaib ...", "A propos ..."}));
}

TEST(Echelle, RegleDesPolicesSurLesEcransLarges)
{
    const struct { double points, echelle; bool large; double attendu; } cas[] = {
        {12, 2, false, 12}, {8, 2, false, 8}, {12, 1.5, true, 18}, {8, 1.5, true, 11}, {10, 1.5, true, 11},
        {12, 0.8, true, 11}, {14, 0.9, true, 12.6}};
    for (const auto& c : cas)
        EXPECT_DOUBLE_EQ(tailleDePolice(c.points, c.echelle, c.large), c.attendu) << c.points << " " << c.echelle;
}

TEST(Echelle, ChaqueControleUneSeuleFois)
{
    QWidget racine;
    auto* cadre = new QWidget(&racine);
    QFont grand = cadre->font();
    grand.setPointSizeF(12);
    cadre->setFont(grand);
    auto* dedans = new QLabel("x", cadre);
    auto* petit = new QLabel("y", cadre);
    QFont p = petit->font();
    p.setPointSizeF(8);
    petit->setFont(p);
    appliquerReglePolices(&racine, 1.5);
    EXPECT_DOUBLE_EQ(cadre->font().pointSizeF(), 18);
    EXPECT_DOUBLE_EQ(dedans->font().pointSizeF(), 18); // not 27: scaled once, not through its container
    EXPECT_DOUBLE_EQ(petit->font().pointSizeF(), 11);
}

TEST_F(Demarrage, BullesDeLaBarreDOutils)
{
    installer();
    ASSERT_TRUE(demarrer());
    QEvent active(QEvent::WindowActivate);
    QApplication::sendEvent(f_.get(), &active);
    QApplication::sendEvent(f_.get(), &active);
    const auto bulles = [&](QWidget* w) { return w->findChildren<Bulle*>(QString(), Qt::FindDirectChildrenOnly); };
    ASSERT_EQ(bulles(controle<QToolButton>("menu_0")).size(), 1);
    EXPECT_EQ(bulles(controle<QToolButton>("menu_0")).first()->text(), QStringLiteral("Ajouter un\r\n médecin"));
    EXPECT_EQ(bulles(controle<QToolButton>("menu_3")).first()->text(), QStringLiteral("Quitter\r\nle programme"));
    EXPECT_EQ(bulles(controle<QToolButton>("CmdRL_VM")).first()->text(),
              QStringLiteral("Recherche du Laboratoire\r\nà partir du nom du Délégué Médical"));
    EXPECT_TRUE(bulles(controle<QToolButton>("menu_5")).isEmpty());
    Bulle* b = bulles(controle<QToolButton>("menu_1")).first();
    EXPECT_LE(b->maximumWidth(), 200);
    QEvent entre(QEvent::Enter);
    QApplication::sendEvent(controle<QToolButton>("menu_1"), &entre);
    EXPECT_FALSE(b->isVisible());
    for (int i = 0; i < 50 && !b->isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(b->isVisible());
    QEvent sort(QEvent::Leave);
    QApplication::sendEvent(controle<QToolButton>("menu_1"), &sort);
    EXPECT_FALSE(b->isVisible());
}

namespace {
// What the window system does with the pointer: it belongs to the topmost window under
// it that takes input; a window marked transparent for input lets it through.
QWindow* fenetreSousLePointeur(const QPoint& global)
{
    QWindow* sous = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->geometry().contains(global) && !(w->flags() & Qt::WindowTransparentForInput) &&
            (!sous || w->type() == Qt::ToolTip))
            sous = w;
    return sous;
}
} // namespace

// A balloon shown over its control while the pointer rests there stays up: the
// pointer's next moves still go to the control, and the focus stays where it was.
TEST_F(Demarrage, BulleSousLePointeurResteAffichee)
{
    installer();
    ASSERT_TRUE(demarrer());
    f_->show();
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    for (QWidget* controle : {static_cast<QWidget*>(controle<QToolButton>("menu_0")), static_cast<QWidget*>(controle<QToolButton>("CmdRL_VM"))}) {
        SCOPED_TRACE(controle->objectName().toStdString());
        Bulle* b = controle->findChild<Bulle*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(b);
        const QPoint centre = controle->rect().center();
        QTest::mouseMove(controle, centre);
        QTRY_VERIFY_WITH_TIMEOUT(b->isVisible(), 2000);
        ASSERT_TRUE(b->geometry().contains(controle->mapToGlobal(centre)));
        // The pointer moves a little, as a resting hand does.
        for (int i = 0; i < 4; ++i) {
            const QPoint g = controle->mapToGlobal(centre + QPoint(i % 2, 0));
            QWindow* sous = fenetreSousLePointeur(g);
            ASSERT_TRUE(sous);
            EXPECT_EQ(sous, f_->windowHandle());
            QTest::mouseMove(sous, sous->mapFromGlobal(g));
            QTest::qWait(120);
            EXPECT_TRUE(b->isVisible());
        }
        EXPECT_EQ(QGuiApplication::focusWindow(), f_->windowHandle());
        // Leaving the control hides it.
        QTest::mouseMove(f_.get(), f_->rect().center());
        EXPECT_FALSE(b->isVisible());
    }
}

// Each balloon shows its two lines as written, within 200 pixels: not one word a line.
TEST_F(Demarrage, BullesSurDeuxLignes)
{
    installer();
    ASSERT_TRUE(demarrer());
    f_->show();
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    for (const char* nom : {"CmdRL_VM", "menu_0", "menu_4"}) {
        SCOPED_TRACE(nom);
        auto* controle = f_->findChild<QWidget*>(QLatin1String(nom));
        ASSERT_TRUE(controle);
        Bulle* b = controle->findChild<Bulle*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(b);
        QTest::mouseMove(controle, controle->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(b->isVisible(), 2000);
        const QFontMetrics fm(b->font());
        EXPECT_LE(b->width(), 200);
        for (const QString& ligne : b->text().split(QStringLiteral("\r\n")))
            EXPECT_LE(fm.horizontalAdvance(ligne), b->contentsRect().width()) << ligne.toStdString();
        // Two lines of text and the balloon's padding and border (4 + 1 pixels above and below).
        EXPECT_LT(b->height() - 10, 3 * fm.lineSpacing()) << b->height();
        EXPECT_GE(b->height(), 2 * fm.lineSpacing());
        QTest::mouseMove(f_.get(), f_->rect().center());
    }
}

TEST_F(Demarrage, QuitterParLaBarreFermeLaBase)
{
    installer();
    // Which files of the program directory this process holds open, read from the
    // system's own list of its descriptors.
    const auto ouverts = [&] {
        QStringList r;
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
            const QString cible = fd.symLinkTarget();
            if (cible.startsWith(dossier_->path()))
                r << QFileInfo(cible).fileName();
        }
        return r;
    };
    ASSERT_TRUE(demarrer());
    ASSERT_TRUE(ouverts().contains(kBase)) << "the check must see the open store";
    controle<QToolButton>("menu_3")->click();
    EXPECT_FALSE(f_->isVisible());
    EXPECT_FALSE(f_->base());
    EXPECT_FALSE(ouverts().contains(kBase)) << ouverts().join(", ").toStdString();
}

TEST_F(Demarrage, FenetreALaTailleDeLEcran)
{
    installer();
    ASSERT_TRUE(demarrer());
    // The whole available height less the window's frame; the drawing's width at least
    // where the screen has it, never wider than the screen.
    const QRect dispo = f_->screen()->availableGeometry();
    EXPECT_GE(f_->height(), dispo.height() - 50);
    EXPECT_LE(f_->height(), dispo.height());
    EXPECT_GE(f_->width(), std::min(dispo.width() - 20, 1240));
    EXPECT_LE(f_->width(), dispo.width());
}

// Tab and Shift+Tab ring the control they reach in the mark's colour, on each of its
// sides that its container does not cut; a click takes the mark away.
TEST_F(Demarrage, MarqueDuFocusAuClavier)
{
    installer({"Dupont", "Martin"});
    ASSERT_TRUE(demarrer());
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    auto* medecins = controle<ListeChoix>("LstMed");
    medecins->setFocus(Qt::MouseFocusReason);
    const auto marquee = [&](QWidget* w) {
        const QImage image = f_->grab().toImage();
        const QRect r(w->mapTo(f_.get(), QPoint(0, 0)), w->size());
        const QRect parent(w->parentWidget()->mapTo(f_.get(), QPoint(0, 0)), w->parentWidget()->size());
        int vus = 0;
        for (const QPoint p : {QPoint(r.left() - 2, r.center().y()), QPoint(r.right() + 2, r.center().y()),
                               QPoint(r.center().x(), r.top() - 2), QPoint(r.center().x(), r.bottom() + 2)}) {
            if (!parent.contains(p))
                continue;
            if (image.pixelColor(p) != couleurMarqueFocus())
                return false;
            ++vus;
        }
        return vus >= 2;
    };
    for (const Qt::Key touche : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}) {
        QWidget* avant = QApplication::focusWidget();
        ASSERT_TRUE(avant);
        QTest::keyClick(avant, touche, touche == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* w = QApplication::focusWidget();
        ASSERT_TRUE(w && w != avant);
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(marquee(w));
    }
    QWidget* w = QApplication::focusWidget();
    QTest::mouseClick(medecins->viewport(), Qt::LeftButton, {}, medecins->visualItemRect(medecins->item(0)).center());
    EXPECT_EQ(QApplication::focusWidget(), medecins);
    EXPECT_FALSE(marquee(medecins));
    EXPECT_FALSE(marquee(w));
}

TEST_F(Demarrage, PreferencesQuiNePeuventEtreEcrites)
{
    installer({}, QString());
    ASSERT_TRUE(demarrer());
    script_.oublier();
    // No room to write Vs.ini (a file size limit stands for a full disk, even for root):
    // the change is refused with a message.
    {
        const essai::DisquePlein plein(0);
        ASSERT_TRUE(plein.pose());
        controle<QAction>("mnuHeure")->trigger();
    }
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("Les préférences n'ont pas pu être enregistrées")));
}

// A click on a tab shows its page; the window knows which one it is on (a click on one
// of today's visits opens the laboratory's card only from the agenda) and takes the
// keyboard focus back from the tab bar.
TEST_F(Demarrage, ChangementDOnglet)
{
    installer({"Dupont"});
    {
        auto s = base(kBase);
        s->ajouterLabo("ALPHA");
        s->ajouterVisite({0, "DUPONT", "ALPHA", "10", "03", "2014", ""});
    }
    ASSERT_TRUE(demarrer());
    f_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f_.get()));
    choisirMedecin("DUPONT");
    auto* ts = controle<QTabWidget>("TS");
    auto* barre = ts->tabBar();
    const auto cliquerOnglet = [&](int i) { QTest::mouseClick(barre, Qt::LeftButton, {}, barre->tabRect(i).center()); };
    for (const int i : {1, 0, 1}) {
        SCOPED_TRACE(i);
        cliquerOnglet(i);
        EXPECT_EQ(ts->currentIndex(), i);
        EXPECT_EQ(f_->ongletCourant(), i + 1);
        EXPECT_TRUE(ts->widget(i)->isVisible());
        EXPECT_FALSE(ts->widget(1 - i)->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), controle<QWidget>("cmdFoc"));
    }
    // On the card already: a click on today's visit keeps it.
    auto* jour = controle<ListeChoix>("LstRVJour");
    ASSERT_EQ(lignes(jour), QStringList{" ALPHA"});
    QTest::mouseClick(jour->viewport(), Qt::LeftButton, {}, jour->visualItemRect(jour->item(0)).center());
    EXPECT_EQ(ts->currentIndex(), 1);
    // From the agenda, the same click opens the card.
    cliquerOnglet(0);
    ASSERT_EQ(ts->currentIndex(), 0);
    QTest::mouseClick(jour->viewport(), Qt::LeftButton, {}, jour->visualItemRect(jour->item(0)).center());
    EXPECT_EQ(ts->currentIndex(), 1);
    EXPECT_EQ(f_->ongletCourant(), 2);
    EXPECT_EQ(controle<QLabel>("LBlLabo")->text(), QStringLiteral("ALPHA"));
}

} // namespace calvora::test

namespace calvora::test {

TEST(Traductions, BoutonsStandardEnFrancais)
{
    ASSERT_TRUE(installerTraductionsQt());
    QMessageBox b;
    b.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(b.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Oui"));
    EXPECT_EQ(b.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Non"));
    EXPECT_EQ(b.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Annuler"));
}

TEST_F(Demarrage, NouvelleVersionSurUneInstallationExistante)
{
    installer({"Dupont"});
    {
        auto s = base(kBase);
        const qint64 jetable = s->ajouterLabo("JETABLE");
        s->ajouterLabo("ALPHA");
        (void)s->supprimerLabo(jetable, "JETABLE");
        s->ajouterPassages({{"ALPHA", "DUPONT"}});
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", "10H00"});
        s->ajouterProduit({0, "DUPONT", "ALPHA", "Nom_Labo_2", QDate(2014, 3, 5), "X\n"});
    }
    livrerBaseVide();
    // Once the store is replaced, another workstation can start while the end is told.
    bool autrePosteDemarre = false;
    script_.pendantMessage = [&](const Message& m) {
        if (m.texte == QStringLiteral("Mise à jour des bases terminée."))
            autrePosteDemarre = autrePostePeutOuvrir(dossier_->path());
    };
    ASSERT_TRUE(demarrer());
    script_.pendantMessage = {};
    EXPECT_TRUE(autrePosteDemarre);
    ASSERT_EQ(script_.messages.size(), 3u);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Le programme doit mettre à jour votre base de données."));
    EXPECT_TRUE(script_.messages[1].texte.startsWith(
        QStringLiteral(" La base de données mise à jour sera celle que vous avez choisie")));
    EXPECT_TRUE(script_.messages[1].texte.contains(QStringLiteral("sur votre dsique, dans le répertoire du programme.")));
    EXPECT_EQ(script_.messages[2].texte, QStringLiteral("Mise à jour des bases terminée."));
    EXPECT_FALSE(QFile::exists(chemin(kBaseLivree)));
    EXPECT_TRUE(QFile::exists(chemin("Ancien_Quarvel.mdb")));
    EXPECT_FALSE(QFile::exists(chemin("Quarvel.mdb.maj")));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), QStringList{"  ALPHA"});
    // Rows are numbered again; the placeholder text keeps the old number.
    const auto alpha = *f_->base()->laboParNom("ALPHA");
    EXPECT_EQ(alpha->num, 1);
    EXPECT_EQ(alpha->nom, QStringLiteral("Nom_Labo_2"));
    EXPECT_EQ(f_->base()->visitesJour("DUPONT", "05", "03", "2014")->at(0).heure, QStringLiteral("10H00"));
    EXPECT_TRUE(*f_->base()->passage("ALPHA", "DUPONT"));
    EXPECT_EQ(f_->base()->produits()->at(0).date, QDate(2014, 3, 5));

    // A second release: the previous store becomes the old one.
    arreter();
    script_.oublier();
    livrerBaseVide();
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(script_.messages.size(), 3u);
    auto ancienne = base("Ancien_Quarvel.mdb");
    EXPECT_EQ(ancienne->laboParNom("ALPHA")->value().num, 1);
}

// The shipped store that cannot take its place (here a dangling link named Quarvel.mdb
// is in the way, which no rename may replace): the start stops with a French message
// and the shipped store stays for the next start.
TEST_F(Demarrage, BaseLivreeQuiNePeutEtreInstallee)
{
    livrerBaseVide();
    ASSERT_TRUE(QFile::link(QStringLiteral("/dossier-absent/Quarvel.mdb"), chemin(kBase)));
    EXPECT_FALSE(demarrer());
    ASSERT_FALSE(script_.messages.empty());
    const Message& m = script_.dernier();
    EXPECT_EQ(m.icone, Icone::Critique);
    EXPECT_TRUE(m.texte.startsWith(QStringLiteral("La base de données livrée n'a pas pu être installée"))) << m.texte.toStdString();
    EXPECT_TRUE(m.texte.contains(QStringLiteral("(détail :"))) << m.texte.toStdString();
    EXPECT_TRUE(QFileInfo(chemin(kBaseLivree)).isFile());
}

TEST_F(Demarrage, MiseAJourImpossibleNeToucheARien)
{
    installer({"Dupont"});
    livrerBaseVide();
    {
        QFile f(chemin(kBase));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("pas une base");
    }
    EXPECT_FALSE(demarrer());
    ASSERT_EQ(script_.messages.size(), 3u);
    EXPECT_EQ(script_.messages[2].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[2].texte.startsWith(QStringLiteral("La mise à jour de la base de données a échoué")));
    // The store is named for what it is, not a safety copy that failed.
    EXPECT_TRUE(script_.messages[2].texte.contains(
        QStringLiteral("le fichier %1 n'est ni une base de Calvora (SQLite) ni une base Access (Jet)").arg(chemin(kBase))))
        << script_.messages[2].texte.toStdString();
    EXPECT_FALSE(script_.messages[2].texte.contains(QStringLiteral("sauvegarde"), Qt::CaseInsensitive));
    EXPECT_TRUE(QFile::exists(chemin(kBaseLivree)));
    EXPECT_EQ(fichier(kBase), QStringLiteral("pas une base"));
    EXPECT_FALSE(QFile::exists(chemin("Ancien_Quarvel.mdb")));
    EXPECT_FALSE(QFile::exists(chemin("Quarvel.mdb.maj")));
}

TEST_F(Demarrage, MiseAJourDesDonneesSurUnAutreRepertoire)
{
    QDir(dossier_->path()).mkdir("donnees");
    ASSERT_TRUE(Store::creer(chemin("donnees/Quarvel.mdb")));
    base("donnees/Quarvel.mdb")->ajouterLabo("PARTAGE");
    ASSERT_TRUE(ecrireLignes(chemin(kFichierChemin), {chemin("donnees")}));
    // The unused store of the program directory, with rows of its own: the upgrade
    // neither reads nor replaces it.
    ASSERT_TRUE(Store::creer(chemin(kBase)));
    base(kBase)->ajouterLabo("PROGRAMME");
    livrerBaseVide();
    ASSERT_TRUE(demarrer());
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), QStringList{"  PARTAGE"});
    const auto noms = [&](const QString& fichier) {
        QStringList r;
        for (const LigneLabo& l : *base(fichier)->labos())
            r << l.labo;
        return r;
    };
    EXPECT_EQ(noms("donnees/Quarvel.mdb"), QStringList{"PARTAGE"});
    EXPECT_EQ(noms("donnees/Ancien_Quarvel.mdb"), QStringList{"PARTAGE"});
    EXPECT_EQ(noms(kBase), QStringList{"PROGRAMME"});
    EXPECT_FALSE(QFile::exists(chemin(kBaseLivree)));
    EXPECT_FALSE(QFile::exists(chemin("Ancien_Quarvel.mdb")));
}

// A start finds what a process killed in the middle of a store replacement left, deals
// with it and says so; one that comes during a repair waits for it.
TEST_F(Demarrage, RestesDUneInterruptionReconnus)
{
    installer({"Dupont"});
    // A compaction killed before it replaced the store, with its journal.
    for (const char* reste : {"New.mdb", "New.mdb-journal"}) {
        QFile f(chemin(reste));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("inachevé");
    }
    // A text rewrite killed before its rename, long enough ago.
    {
        QFile f(chemin("Medecin.ini.Ab12Cd"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("DUP");
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // The same, just now: maybe another workstation's write in progress.
    {
        QFile f(chemin("Absences.txt.Zz99yy"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // While the report is open, another workstation can start: this one no longer holds
    // the store alone.
    bool autrePosteDemarre = false;
    script_.pendantMessage = [&](const Message&) { autrePosteDemarre = autrePostePeutOuvrir(dossier_->path()); };
    ASSERT_TRUE(demarrer());
    script_.pendantMessage = {};
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Information);
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("la base n'a pas été modifiée")));
    EXPECT_TRUE(autrePosteDemarre);
    EXPECT_FALSE(QFile::exists(chemin("New.mdb")));
    EXPECT_FALSE(QFile::exists(chemin("New.mdb-journal")));
    EXPECT_FALSE(QFile::exists(chemin("Medecin.ini.Ab12Cd")));
    EXPECT_TRUE(QFile::exists(chemin("Absences.txt.Zz99yy")));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstMed")), QStringList{"  DUPONT"});
}

TEST_F(Demarrage, AttendLaFinDUneReparation)
{
    installer({"Dupont"});
    std::unique_ptr<VerrouBase> fendrel;
    ASSERT_EQ(VerrouBase::prendre(dossier_->path(), VerrouBase::Mode::Exclusif, &fendrel), VerrouBase::Resultat::Pris);
    EXPECT_FALSE(demarrer());
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("en cours de réparation")));
    arreter();
    fendrel.reset();
    script_.oublier();
    EXPECT_TRUE(demarrer());
}

// A new version, or a Jet store, found while another Calvora works on the store (here
// one of this same computer, which the message must not call another workstation):
// replacing the file under it would lose all it writes from then on. The start stops
// and says why, the store untouched; once Calvora is closed there, the next start does
// the upgrade.
TEST_F(Demarrage, RemplacementDeLaBaseAttendLesAutresPostes)
{
    for (bool jet : {false, true}) {
        SCOPED_TRACE(jet ? "base Access" : "nouvelle version");
        arreter();
        dossier_ = std::make_unique<QTemporaryDir>();
        installer({"Dupont"});
        if (jet) {
            QFile::remove(chemin(kBase));
            ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"), chemin(kBase)));
            QFile::setPermissions(chemin(kBase), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } else {
            base(kBase)->ajouterLabo("ALPHA");
            livrerBaseVide();
        }
        const auto poste = autrePosteOuvert(dossier_->path());
        ASSERT_EQ(poste->state(), QProcess::Running);
        script_.oublier();
        EXPECT_FALSE(demarrer());
        ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
        EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
        EXPECT_EQ(script_.messages[0].texte,
                  QStringLiteral("La base de données %1 doit être mise à jour pour cette version de Calvora, mais "
                                 "Calvora l'a ouverte, sur ce poste ou sur un autre.\n\nFermez Calvora sur tous les "
                                 "postes, puis relancez-le ici : la mise à jour se fera alors.")
                      .arg(chemin(kBase)));
        EXPECT_EQ(formatBase(chemin(kBase)), jet ? FormatBase::Jet : FormatBase::Sqlite);
        EXPECT_EQ(QFile::exists(chemin(kBaseLivree)), !jet);
        EXPECT_FALSE(QFile::exists(chemin("Ancien_Quarvel.mdb")));
        EXPECT_FALSE(QFile::exists(chemin("Ancien_Quarvel_Access.mdb")));
        poste->kill();
        poste->waitForFinished();
        arreter();
        script_.oublier();
        ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
        EXPECT_EQ(formatBase(chemin(kBase)), FormatBase::Sqlite);
        EXPECT_FALSE(QFile::exists(chemin(kBaseLivree)));
        EXPECT_TRUE(QFile::exists(chemin(jet ? "Ancien_Quarvel_Access.mdb" : "Ancien_Quarvel.mdb")));
    }
}

// Two workstations started at the same moment: the other one holds the store alone for
// its start's checks, and this start waits for it instead of failing.
TEST_F(Demarrage, DeuxPostesDemarrentEnsemble)
{
    installer({"Dupont"});
    std::unique_ptr<VerrouBase> autre;
    ASSERT_EQ(VerrouBase::prendre(dossier_->path(), VerrouBase::Mode::Exclusif, &autre), VerrouBase::Resultat::Pris);
    std::thread fin([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        autre.reset();
    });
    const bool demarre = demarrer();
    fin.join();
    EXPECT_TRUE(demarre) << script_.textes().join(" | ").toStdString();
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

TEST_F(Demarrage, MiseAJourInterrompueTermineeAuDemarrage)
{
    // Killed after the shipped store was taken and the upgraded store written, before
    // the swap: the next start finishes it, says so, and does not upgrade again.
    installer({"Dupont"});
    {
        auto s = base(kBase);
        ASSERT_GT(s->ajouterLabo("ALPHA"), 0);
    }
    livrerBaseVide();
    ASSERT_TRUE(copierDansBaseLivree(chemin(kBase), chemin(kBaseLivree), chemin(kBaseMiseAJour)));
    ASSERT_TRUE(QFile::rename(chemin(kBaseLivree), chemin(kBaseLivreeEnCours)));
    ASSERT_TRUE(demarrer());
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("a été terminée")));
    EXPECT_FALSE(QFile::exists(chemin(kBaseLivreeEnCours)));
    EXPECT_FALSE(QFile::exists(chemin(kBaseMiseAJour)));
    EXPECT_TRUE(QFile::exists(chemin(kAncienneBase)));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), QStringList{"  ALPHA"});
    arreter();
    script_.oublier();
    ASSERT_TRUE(demarrer());
    EXPECT_TRUE(script_.messages.empty());
}

// On the screen the test runs on (CALVORA_ECRAN), from 1024x768 on: the laboratory
// card's three-line addresses show their three lines without scrolling, and its e-mail
// box shows a usual address whole (not only its end, "@exemple.fr").
TEST_F(Ecran, FicheDuLaboratoireLisible)
{
    if (qEnvironmentVariableIsEmpty("CALVORA_ECRAN"))
        GTEST_SKIP() << "run by the Ecran.* tests with a screen size";
    installer({"Dupont"}, QStringLiteral("0,0,1,0"));
    {
        auto s = base();
        const qint64 num = s->ajouterLabo("ALPHA");
        const QString adresse = QStringLiteral("Laboratoires Alpha\n12 avenue des Pyrénées\n33000 BORDEAUX");
        EXPECT_TRUE(s->majChampLabo(num, ChampLabo::Adresse, adresse));
        EXPECT_TRUE(s->majChampLabo(num, ChampLabo::CommuneVM, adresse));
        EXPECT_TRUE(s->majChampLabo(num, ChampLabo::Email, "jean.dupont@exemple.fr"));
    }
    ASSERT_TRUE(demarrer());
    f_->show();
    choisirMedecin("DUPONT");
    choisirLabo("ALPHA");
    controle<QTabWidget>("TS")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const QRect dispo = f_->screen()->availableGeometry();
    if (dispo.width() < 1024 || dispo.height() < 768)
        GTEST_SKIP() << "écran plus petit que 1024x768";
    SCOPED_TRACE(qPrintable(QStringLiteral("écran %1x%2").arg(dispo.width()).arg(dispo.height())));
    for (const char* nom : {"Text4", "TxtCommune"}) {
        auto* zone = controle<QPlainTextEdit>(nom);
        ASSERT_EQ(zone->blockCount(), 3) << nom;
        EXPECT_EQ(zone->verticalScrollBar()->maximum(), 0) << nom;
        QTextCursor fin(zone->document());
        fin.movePosition(QTextCursor::End);
        EXPECT_LE(zone->cursorRect(fin).bottom(), zone->viewport()->height()) << nom;
    }
    auto* courriel = controle<QLineEdit>("TextVM_4");
    ASSERT_EQ(courriel->text(), QStringLiteral("jean.dupont@exemple.fr"));
    // The box's room for text: its width less its frame and margins.
    QStyleOptionFrame option;
    option.initFrom(courriel);
    option.lineWidth = courriel->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, courriel);
    const QRect texte = courriel->style()->subElementRect(QStyle::SE_LineEditContents, &option, courriel);
    EXPECT_LE(courriel->fontMetrics().horizontalAdvance(courriel->text()), texte.width() - 4)
        << "boîte de " << courriel->width() << " pixels";
}

// On the screen the test runs on (CALVORA_ECRAN, one run per size), the window and
// its minimum size fit the part of the screen a window may take, on every page. From
// 1280x800 on, nothing scrolls and every control lies whole within the window; below,
// every control of a page can be brought into view, and the toolbar, which never
// scrolls, shows its controls whole. From 1280x768 on (a laptop), the agenda's grid
// shows the whole month without a scroll bar of its own.
TEST_F(Ecran, FenetreEtControlesDansLEcran)
{
    if (qEnvironmentVariableIsEmpty("CALVORA_ECRAN"))
        GTEST_SKIP() << "run by the Ecran.* tests with a screen size";
    installer({"Dupont"}, QStringLiteral("0,0,1,0"));
    ASSERT_TRUE(demarrer());
    f_->show();
    QCoreApplication::processEvents();
    const QRect dispo = f_->screen()->availableGeometry();
    const bool assezGrand = dispo.width() >= 1280 && dispo.height() >= 800;
    const bool moisEntier = dispo.width() >= 1280 && dispo.height() >= 768;
    SCOPED_TRACE(qPrintable(QStringLiteral("écran %1x%2").arg(dispo.width()).arg(dispo.height())));
    const QRect fenetre = f_->rect();
    const auto entier = [&](QWidget* w) {
        const QRect r(w->mapTo(f_.get(), QPoint(0, 0)), w->size());
        return fenetre.contains(r);
    };
    for (QWidget* w : controle<QFrame>("PctMenu")->findChildren<QWidget*>()) {
        if (w->isVisible()) {
            EXPECT_TRUE(entier(w)) << w->objectName().toStdString();
        }
    }
    auto* defilement = controle<QScrollArea>("defilement");
    ASSERT_EQ(controle<QTabWidget>("TS")->count(), 3);
    // Each page, then the agenda page with the month overview in place of the booking
    // panel (its heading and its way back to the agenda).
    const int pages = controle<QTabWidget>("TS")->count();
    for (int page = 0; page <= pages; ++page) {
        const bool apercu = page == pages;
        SCOPED_TRACE(apercu ? std::string("aperçu du mois") : controle<QTabWidget>("TS")->tabText(page).toStdString());
        controle<QTabWidget>("TS")->setCurrentIndex(apercu ? 0 : page);
        if (apercu) {
            ASSERT_TRUE(moisAffiche());
            controle<QAction>("mnuVoirRV")->trigger();
            ASSERT_TRUE(controle<QWidget>("CmdListeQuitte")->isVisible());
            ASSERT_FALSE(controle<QLabel>("LblListe")->text().isEmpty());
        }
        QCoreApplication::processEvents();
        EXPECT_LE(f_->width(), dispo.width());
        EXPECT_LE(f_->height(), dispo.height());
        EXPECT_LE(f_->minimumSize().width(), dispo.width());
        EXPECT_LE(f_->minimumSizeHint().width(), dispo.width());
        EXPECT_LE(f_->minimumSizeHint().height(), dispo.height());
        EXPECT_TRUE(dispo.contains(f_->frameGeometry())) << f_->frameGeometry().width() << "x" << f_->frameGeometry().height();
        if (assezGrand) {
            EXPECT_FALSE(defilement->verticalScrollBar()->isVisible());
            EXPECT_FALSE(defilement->horizontalScrollBar()->isVisible());
        }
        // The whole month at once, on a laptop's low screen too: the grid does not
        // scroll, its last day is drawn.
        if (moisEntier) {
            if (auto* grille = f_->findChild<QTableWidget*>(QStringLiteral("FG")); grille && grille->isVisible()) {
                EXPECT_FALSE(grille->verticalScrollBar()->isVisible());
                const QRect derniere = grille->visualRect(grille->model()->index(30, 0));
                EXPECT_TRUE(grille->viewport()->rect().contains(derniere))
                    << "jour 31 en " << derniere.y() << "+" << derniere.height() << ", vue de "
                    << grille->viewport()->height();
            }
        }
        const QRect vue(defilement->viewport()->mapTo(f_.get(), QPoint(0, 0)), defilement->viewport()->size());
        QList<QWidget*> controles = controle<QWidget>("colonneListes")->findChildren<QWidget*>();
        controles << controle<QTabWidget>("TS")->currentWidget()->findChildren<QWidget*>();
        for (QWidget* w : controles) {
            if (!w->isVisible() || w->width() <= 0 || w->isWindow() || qobject_cast<QScrollBar*>(w) ||
                w->parentWidget()->inherits("QAbstractScrollArea"))
                continue;
            if (assezGrand) {
                // Whole, as laid out: within its page's view and within its container
                // (a control pushed past its container's edge is cut there).
                const QRect r(w->mapTo(f_.get(), QPoint(0, 0)), w->size());
                EXPECT_TRUE(vue.contains(r)) << w->objectName().toStdString() << " " << w->metaObject()->className();
                EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                    << w->objectName().toStdString() << " " << w->metaObject()->className();
                // Not squeezed below what its text needs (boxes that scroll their text,
                // and the spin boxes' inner line, are sized by what holds them).
                if (!qobject_cast<QAbstractScrollArea*>(w) && !w->parentWidget()->inherits("QAbstractSpinBox")) {
                    EXPECT_GE(w->height(), std::min(w->minimumSizeHint().height(), w->sizeHint().height()))
                        << w->objectName().toStdString() << " " << w->metaObject()->className();
                }
                continue;
            }
            defilement->ensureWidgetVisible(w, 0, 0);
            QCoreApplication::processEvents();
            const QRect r(w->mapTo(f_.get(), QPoint(0, 0)), w->size());
            // Brought into view: its top left corner at least, the rest when it is
            // no larger than the window.
            EXPECT_TRUE(fenetre.contains(r.topLeft())) << w->objectName().toStdString();
        }
    }
}

} // namespace calvora::test

namespace calvora::test {

// The genuine Jet store of an older program as Quarvel.mdb: the start says what it
// will do, converts it, keeps the Jet file, and works on the new store; a second start
// has nothing more to do. With a shipped store present as well, the upgrade follows and
// the Jet copy stays.
TEST_F(Demarrage, BaseAccessConvertieAuDemarrage)
{
    for (bool avecBaseLivree : {false, true}) {
        SCOPED_TRACE(avecBaseLivree ? "avec la base livrée" : "sans la base livrée");
        arreter();
        dossier_ = std::make_unique<QTemporaryDir>();
        installer({"Dr Hélène Dupré"});
        QFile::remove(chemin(kBase));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"), chemin(kBase)));
        QFile::setPermissions(chemin(kBase), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QByteArray jet = [&] {
            QFile f(chemin(kBase));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        if (avecBaseLivree)
            livrerBaseVide();
        script_.oublier();
        ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
        ASSERT_GE(script_.messages.size(), 2u);
        EXPECT_TRUE(script_.messages[0].texte.startsWith(
            QStringLiteral("La base de données %1 est au format Access (Jet)").arg(chemin(kBase))));
        EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("Ancien_Quarvel_Access.mdb")));
        EXPECT_TRUE(script_.messages[1].texte.startsWith(QStringLiteral("Conversion terminée")));
        EXPECT_EQ(formatBase(chemin(kBase)), FormatBase::Sqlite);
        // The Jet file kept byte for byte.
        QFile garde(chemin("Ancien_Quarvel_Access.mdb"));
        ASSERT_TRUE(garde.open(QIODevice::ReadOnly));
        EXPECT_TRUE(garde.readAll() == jet);
        // Every row, positions 1 on, as written.
        const struct {
            const char* table;
            int derniere;
        } tables[] = {{"Labo", 14}, {"Visite", 6}, {"Passage", 5}, {"Produit", 5}};
        QFile f(QStringLiteral(CALVORA_DONNEES_JET "/expected.tsv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList attendu = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (const auto& t : tables) {
            SCOPED_TRACE(t.table);
            QStringList lignes;
            const QString prefixe = QStringLiteral("Quarvel.mdb\t%1\t").arg(QString::fromUtf8(t.table));
            for (const QString& l : attendu)
                if (l.startsWith(prefixe)) {
                    QStringList v = l.mid(prefixe.size()).split(QLatin1Char('\t')).mid(1);
                    // The store keeps a visit's day, not its time.
                    if (QByteArray(t.table) == "Produit")
                        v[3] = v[3].left(10);
                    lignes << v.join(QLatin1Char('\t'));
                }
            EXPECT_FALSE(lignes.isEmpty());
            EXPECT_EQ(lignesBrutes(kBase, QString::fromUtf8(t.table), 1, t.derniere), lignes);
        }
        // Any SQLite tool can check the converted store.
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(chemin(kBase).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        // The window works on it: the doctor's laboratories and visits are there.
        EXPECT_EQ(controle<ListeChoix>("LstLabo")->count(), 12);
        EXPECT_EQ(*f_->base()->compter("Visite"), 36);
        arreter();
        script_.oublier();
        ASSERT_TRUE(demarrer());
        EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
        EXPECT_TRUE(QFileInfo::exists(chemin("Ancien_Quarvel_Access.mdb")));
    }
}

// The folder of an older program brought a second time (its Quarvel.mdb copied over
// the converted store): the second Jet file is kept under a numbered name, the first
// one kept stays the very file it was.
TEST_F(Demarrage, SecondeBaseAccessGardeAussiLaPremiere)
{
    installer({"Dr Hélène Dupré"});
    const auto amener = [&] {
        QFile::remove(chemin(kBase));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"), chemin(kBase)));
        QFile::setPermissions(chemin(kBase), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    const auto noeud = [&](const QString& nom) {
        struct stat st {};
        return ::stat(QFile::encodeName(chemin(nom)).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const auto octets = [&](const QString& nom) {
        QFile f(chemin(nom));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    amener();
    const QByteArray jet = octets(kBase);
    ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
    const ino_t premiere = noeud(QStringLiteral("Ancien_Quarvel_Access.mdb"));
    ASSERT_NE(premiere, ino_t(0));
    arreter();

    amener();
    script_.oublier();
    ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
    ASSERT_FALSE(script_.messages.empty());
    EXPECT_TRUE(script_.messages[0].texte.contains(QStringLiteral("Ancien_Quarvel_Access_2.mdb")))
        << script_.messages[0].texte.toStdString();
    EXPECT_TRUE(script_.textes().contains(
        QStringLiteral("Conversion terminée. La base Access d'origine est gardée sous le nom Ancien_Quarvel_Access_2.mdb.")))
        << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(formatBase(chemin(kBase)), FormatBase::Sqlite);
    EXPECT_EQ(noeud(QStringLiteral("Ancien_Quarvel_Access.mdb")), premiere);
    EXPECT_TRUE(octets(QStringLiteral("Ancien_Quarvel_Access.mdb")) == jet);
    EXPECT_TRUE(octets(QStringLiteral("Ancien_Quarvel_Access_2.mdb")) == jet);
    EXPECT_FALSE(QFileInfo::exists(chemin("Ancien_Quarvel_Access_3.mdb")));
}

// A Jet file that cannot be read through (cut short, damaged so that libmdb loops) or
// that is another program's: the start says so before announcing any conversion, stops
// with a French message, the file is as it was, no scratch file is left.
TEST_F(Demarrage, BaseAccessIllisibleLaisseeIntacte)
{
    const LimiteLecteurJet limite;
    std::vector<JetAbime> cas = jetsAbimes("Quarvel.mdb");
    cas.push_back({"la base d'un autre programme", octetsJet("testV1997.mdb")});
    for (const auto& abime : cas) {
        SCOPED_TRACE(abime.cas);
        arreter();
        dossier_ = std::make_unique<QTemporaryDir>();
        installer({"Dupont"});
        {
            QFile f(chemin(kBase));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(abime.octets);
        }
        const QStringList avant = QDir(dossier_->path()).entryList(QDir::Files);
        script_.oublier();
        EXPECT_FALSE(demarrer());
        ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
        EXPECT_EQ(script_.dernier().icone, Icone::Critique);
        EXPECT_TRUE(script_.dernier().texte.startsWith(
            QStringLiteral("La base de données %1 est au format Access (Jet), mais elle ne peut pas être convertie :\n")
                .arg(chemin(kBase))))
            << script_.dernier().texte.toStdString();
        EXPECT_TRUE(script_.dernier().texte.endsWith(QStringLiteral("Votre base n'a pas été modifiée.")));
        if (QByteArray(abime.cas) == "la base d'un autre programme") {
            EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("ce n'est pas une base de rendez-vous")));
        }
        QFile apres(chemin(kBase));
        ASSERT_TRUE(apres.open(QIODevice::ReadOnly));
        EXPECT_TRUE(apres.readAll() == abime.octets);
        QStringList restent = QDir(dossier_->path()).entryList(QDir::Files);
        restent.removeAll(QStringLiteral("Quarvel.mdb.verrou"));
        EXPECT_EQ(restent, avant);
    }
}

} // namespace calvora::test

namespace calvora::test {

namespace {
// A store as an earlier version wrote it: no Produit table, names compared with NOCASE;
// one laboratory and `visites` visits of DUPONT.
void ecrireBaseAnterieure(const QString& chemin, int visites)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(chemin.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql =
        QStringLiteral(
            "CREATE TABLE Labo (Num INTEGER PRIMARY KEY AUTOINCREMENT, Labo TEXT COLLATE NOCASE, Nom TEXT, Tel TEXT, "
            "TelP TEXT, Email TEXT, Adresse TEXT, CommuneVM TEXT, Url TEXT, Budget TEXT, Mdp TEXT, Laboratoire TEXT, "
            "Libre1 TEXT, Libre2 TEXT, Libre3 TEXT);"
            "CREATE TABLE Visite (Num INTEGER PRIMARY KEY AUTOINCREMENT, Medecin TEXT, Labo TEXT, Jour TEXT, Mois TEXT, "
            "An TEXT, Heure TEXT);"
            "CREATE TABLE Passage (Num INTEGER PRIMARY KEY AUTOINCREMENT, Labo TEXT, Medecin TEXT, Passage TEXT, "
            "Libre1 TEXT, Libre2 TEXT);"
            "INSERT INTO Labo (Num, Labo, Nom) VALUES (4, 'THÉRABEL', 'Œdipe');"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO Visite (Medecin, Labo, Jour, Mois, An, Heure) SELECT 'DUPONT', 'THÉRABEL', "
            "printf('%02d', i % 28 + 1), '03', '2014', '10H00' FROM n;")
            .arg(visites)
            .toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

QByteArray octetsDe(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// A store an earlier version wrote (no Produit table, columns compared with NOCASE),
// where no shipped store brings an upgrade (a data folder of its own, the installed
// program): the start says it will rewrite it, makes a safety copy holding the store
// as it was, rewrites it, and says where the copy is. Nothing else opening it rewrites
// it unseen.
TEST_F(Demarrage, BaseDUneVersionPrecedenteMiseAJourApresUneCopie)
{
    installer({"Dupont"});
    QFile::remove(chemin(kBase));
    ecrireBaseAnterieure(chemin(kBase), 1);
    const QByteArray avant = octetsDe(chemin(kBase));
    ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
    ASSERT_GE(script_.messages.size(), 2u) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(script_.messages[0].texte,
              QStringLiteral("La base de données %1 a été enregistrée par une version précédente de Calvora.\n\n"
                             "Le programme va la mettre au format de cette version. Une copie de sécurité en est "
                             "faite d'abord, dans le dossier Sauvegardes.")
                  .arg(chemin(kBase)));
    const QStringList copies = QDir(chemin("Sauvegardes")).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(script_.messages[1].texte.startsWith(QStringLiteral("Mise à jour de la base de données terminée.")));
    EXPECT_TRUE(script_.messages[1].texte.contains(chemin("Sauvegardes/" + copies[0])));
    // The copy is the store as it was, byte for byte; the store is in this version's layout.
    QFile copie(chemin("Sauvegardes/" + copies[0]));
    ASSERT_TRUE(copie.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copie.readAll() == avant);
    EXPECT_FALSE(Store::formatAnterieur(chemin(kBase)));
    EXPECT_EQ(lignes(controle<ListeChoix>("LstLabo")), QStringList{"  THÉRABEL"});
    EXPECT_EQ(*f_->base()->compter("Visite"), 1);
    // A second start has nothing to do.
    arreter();
    script_.oublier();
    ASSERT_TRUE(demarrer());
    EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
}

// The same upgrade on a full disk (a file size limit stands for it, even for root):
// whether the safety copy or the rewrite itself runs out of room, the user reads a
// French sentence, the store is as it was with no journal left beside it, and the next
// start, with room again, upgrades it.
TEST_F(Demarrage, BaseDUneVersionPrecedenteSurUnDisquePlein)
{
    for (const qint64 marge : {-8192, 16384}) {
        SCOPED_TRACE(marge < 0 ? "la copie de sécurité manque de place" : "la réécriture manque de place");
        arreter();
        dossier_ = std::make_unique<QTemporaryDir>();
        installer({"Dupont"});
        QFile::remove(chemin(kBase));
        ecrireBaseAnterieure(chemin(kBase), 3000);
        const QByteArray avant = octetsDe(chemin(kBase));
        script_.oublier();
        bool demarre;
        {
            const essai::DisquePlein plein{rlim_t(avant.size() + marge)};
            ASSERT_TRUE(plein.pose());
            demarre = demarrer();
        }
        EXPECT_FALSE(demarre);
        ASSERT_FALSE(script_.messages.empty());
        EXPECT_EQ(script_.dernier().icone, Icone::Critique);
        EXPECT_TRUE(script_.dernier().texte.startsWith(QStringLiteral("La mise à jour de la base de données a échoué")));
        // Past a size limit the engine reports a failed write, past the disk's room a
        // full disk: both are said in French.
        EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("Le disque est plein")) ||
                    script_.dernier().texte.contains(QStringLiteral("Le disque n'a pas pu être lu ou écrit")))
            << script_.dernier().texte.toStdString();
        arreter();
        QFile f(chemin(kBase));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == avant);
        EXPECT_FALSE(QFile::exists(chemin("Quarvel.mdb-journal")));
        // The failed attempt wrote nothing: its copy went with it (it would fill the disk
        // further, and push an older copy out at each start).
        EXPECT_TRUE(sauvegardes(dossier_->path()).isEmpty()) << sauvegardes(dossier_->path()).join(" ").toStdString();
        script_.oublier();
        ASSERT_TRUE(demarrer()) << script_.textes().join(" | ").toStdString();
        EXPECT_FALSE(Store::formatAnterieur(chemin(kBase)));
        EXPECT_EQ(*f_->base()->compter("Visite"), 3000);
        EXPECT_EQ(sauvegardes(dossier_->path()).size(), 1);
    }
}

// What a start leaves behind: nothing of its own where no store is (an empty
// CheminBase.cfg), and it removes the unfinished rewrite of a text file that a kill left
// in the program folder.
TEST_F(Demarrage, RienNeTraineDansLeDossierDuProgramme)
{
    installer({"Dupont"});
    const QString brouillon = chemin(kFichierChemin + ".Gdjxiu");
    ASSERT_TRUE(ecrireLignes(brouillon, {"/ancien"}));
    {
        QFile f(brouillon);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // A rewrite in progress on another workstation (a recent one) is left alone.
    const QString recent = chemin(QStringLiteral("Medecin.ini.Abc123"));
    ASSERT_TRUE(ecrireLignes(recent, {"DUPONT"}));
    ASSERT_TRUE(demarrer());
    EXPECT_FALSE(QFile::exists(brouillon));
    EXPECT_TRUE(QFile::exists(recent));
    arreter();

    // The program started from its own folder with an empty CheminBase.cfg.
    ASSERT_TRUE(ecrireLignes(chemin(kFichierChemin), {}));
    const QString ici = QDir::currentPath();
    QDir::setCurrent(dossier_->path());
    QFile::remove(chemin(kFichierVerrou));
    script_.oublier();
    demarrer();
    arreter();
    QDir::setCurrent(ici);
    EXPECT_FALSE(QFile::exists(chemin(kFichierVerrou))) << script_.textes().join(" | ").toStdString();
}

// A program folder whose name Windows-1252 cannot hold: CheminBase.cfg names it relative
// to itself, and the second start is an ordinary one (no first-run messages again).
TEST_F(Demarrage, DossierDuProgrammeHorsWindows1252)
{
    const QString rep = chemin(QStringLiteral("Łódź Ωμέγα"));
    ASSERT_TRUE(QDir().mkpath(rep));
    ASSERT_TRUE(Store::creer(cheminDans(rep, kBase)));
    ASSERT_TRUE(ecrireLignes(cheminDans(rep, kFichierMedecins), {"DUPONT"}));
    ASSERT_TRUE(ecrireLignes(cheminDans(rep, kFichierPreferences), {"100,0,0,0"}));
    for (int fois = 0; fois < 2; ++fois) {
        SCOPED_TRACE(fois);
        script_.oublier();
        f_ = std::make_unique<FrmLabo>(rep);
        ASSERT_TRUE(f_->demarrer()) << script_.textes().join(" | ").toStdString();
        EXPECT_EQ(f_->base()->chemin(), cheminDans(rep, kBase));
        if (fois == 1) {
            EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
        } else {
            EXPECT_FALSE(std::any_of(script_.messages.begin(), script_.messages.end(),
                                     [](const auto& m) { return m.icone == Icone::Critique; }))
                << script_.textes().join(" | ").toStdString();
        }
        arreter();
    }
    EXPECT_EQ(*lireLignes(cheminDans(rep, kFichierChemin)), QStringList{"."});
}

} // namespace calvora::test

#include "ui/DossierEnLectureSeule.h"

namespace calvora::test {

// An older program's Access store in a data folder this workstation may only read: the
// start says in French
// that the folder cannot be written and leaves the file as it was.
TEST_F(Demarrage, BaseAccessDansUnDossierEnLectureSeule)
{
    installer({"Dupont"});
    DossierEnLectureSeule dossier(dossier_->path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"), QDir(dossier.ecrit()).filePath(kBase)));
    ASSERT_TRUE(ecrireLignes(QDir(dossier.ecrit()).filePath(kFichierMedecins), {"DUPONT"}));
    ASSERT_TRUE(dossier.fermer());
    const QString donnees = dossier.chemin();
    ASSERT_TRUE(ecrireLignes(chemin(kFichierChemin), {donnees}));
    EXPECT_FALSE(demarrer());
    ASSERT_FALSE(script_.messages.empty());
    const QString dit = script_.dernier().texte;
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_TRUE(dit.contains(QStringLiteral("lecture seule"))) << dit.toStdString();
    EXPECT_FALSE(dit.contains(QStringLiteral("unable to open database file")) &&
                 !dit.contains(QStringLiteral("(détail :")))
        << dit.toStdString();
    // Said before any conversion is announced.
    EXPECT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(formatBase(QDir(donnees).filePath(kBase)), FormatBase::Jet);
}

} // namespace calvora::test

namespace calvora::test {

// This workstation's options (Vs.ini) there but unreadable: the start says so and goes on
// with the defaults, and an option changed then is not written over the file, which would
// put the defaults in place of the options it could not read.
TEST_F(Demarrage, OptionsIllisiblesNiPrisesPourAbsentesNiRecrites)
{
    installer({"Dupont", "Martin"});
    ASSERT_TRUE(ecrireLignes(chemin(kFichierPreferences), {"1,1,1,0"}));
    ASSERT_TRUE(QFile::remove(chemin(kFichierPreferences)));
    // A file whose reading fails even for the superuser.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), chemin(kFichierPreferences)));
    ASSERT_TRUE(demarrer());
    ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(script_.dernier().icone, Icone::Critique);
    EXPECT_TRUE(script_.dernier().texte.startsWith(
        QStringLiteral("Le fichier %1 n'a pas pu être lu").arg(QDir::toNativeSeparators(chemin(kFichierPreferences)))))
        << script_.dernier().texte.toStdString();
    EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("ne seront pas enregistrées")));
    script_.oublier();
    controle<QAction>("mnuHeure")->trigger();
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("n'est pas enregistrée"))) << script_.dernier().texte.toStdString();
    EXPECT_EQ(QFileInfo(chemin(kFichierPreferences)).symLinkTarget(), QStringLiteral("/proc/self/mem"));
}

} // namespace calvora::test
