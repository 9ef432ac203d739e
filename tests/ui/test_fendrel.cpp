#include "ui/Fixture.h"

#include "FrmFendrel.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"

#include <QDir>
#include <sys/stat.h>
#include <QScopeGuard>
#include <QFile>
#include <QWindow>
#include <QFileInfo>
#include <sqlite3.h>
#include <QLabel>
#include <QStandardPaths>
#include <QPushButton>
#include <QTest>

namespace calvora::test {

class Fendrel : public FenetreTest {
protected:
    std::unique_ptr<FrmFendrel> ouvrir()
    {
        auto f = std::make_unique<FrmFendrel>(dossier_->path());
        EXPECT_TRUE(f->charger());
        f->show();
        return f;
    }
};

TEST_F(Fendrel, SansCheminDeLaBase)
{
    FrmFendrel f(dossier_->path());
    EXPECT_FALSE(f.charger());
    ASSERT_EQ(script_.messages.size(), 1u);
    EXPECT_EQ(script_.messages[0].texte, QStringLiteral("Renouveler l'opération quand vous aurez choisi le chemin de la base."));
    EXPECT_EQ(script_.messages[0].titre, QStringLiteral("Fendrel"));
    EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
}

// The tool works on the store the main program uses or on none: never on a
// Quarvel.mdb that happens to lie in the folder it was started from. A relative path is
// read as the main program reads it, against the program's own folder.
TEST_F(Fendrel, CheminInutilisableRefuse)
{
    QDir(dossier_->path()).mkdir("vide");
    // The working folder, and a "donnees" and "vide" beside it, hold stores, as the
    // folders of a careless start would.
    const QString travail = chemin("travail");
    for (const QString& d : {travail, travail + "/donnees", travail + "/vide"}) {
        ASSERT_TRUE(QDir().mkpath(d));
        ASSERT_TRUE(Store::creer(cheminDans(d, kBase)));
    }
    const struct {
        QString ligne;
        const char* attendu;
    } cas[] = {
        // With what to do about it.
        {"", "ne contient aucun chemin.\n\nInscrivez-y le chemin complet du dossier des données, ou supprimez ce "
             "fichier"},
        {"donnees", "introuvable"},
        {".", "Aucune base de données"},
        {"vide", "Aucune base de données"},
        {chemin("vide"), "Aucune base de données"},
        {chemin("absent"), "introuvable"},
    };
    const QString avant = QDir::currentPath();
    QDir::setCurrent(travail);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne.toStdString());
        ASSERT_TRUE(ecrireLignes(chemin(kFichierChemin), c.ligne.isEmpty() ? QStringList{} : QStringList{c.ligne}));
        script_.oublier();
        FrmFendrel f(dossier_->path());
        EXPECT_FALSE(f.charger());
        ASSERT_EQ(script_.messages.size(), 1u);
        EXPECT_TRUE(script_.messages[0].texte.contains(QString::fromUtf8(c.attendu))) << script_.messages[0].texte.toStdString();
        EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
    }
    QDir::setCurrent(avant);
    EXPECT_FALSE(QFile::exists(cheminDans(travail, "ancien_Quarvel.mdb")));
}

// A program folder whose name Windows-1252 cannot hold: the main program writes
// CheminBase.cfg relative to it ("."), and the tool finds the same store.
TEST_F(Fendrel, DossierDuProgrammeHorsWindows1252)
{
    const QString rep = chemin(QStringLiteral("Łódź Ωμέγα"));
    ASSERT_TRUE(QDir().mkpath(rep));
    ASSERT_TRUE(Store::creer(cheminDans(rep, kBase)));
    ASSERT_TRUE(ecrireLignes(cheminDans(rep, kFichierChemin), {"."}));
    FrmFendrel f(rep);
    ASSERT_TRUE(f.charger()) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(f.CheminBase, rep);
    f.show();
    script_.reponses = {Reponse::Oui};
    QTest::mouseClick(enfant<QPushButton>(&f, "CmdRepare"), Qt::LeftButton);
    EXPECT_EQ(enfant<QLabel>(&f, "LblInfo")->text(), QStringLiteral("Terminé")) << script_.textes().join(" | ").toStdString();
    EXPECT_TRUE(QFile::exists(cheminDans(rep, "ancien_Quarvel.mdb")));
}

TEST_F(Fendrel, ReparerEtCompacter)
{
    installer({"Dupont"});
    {
        auto s = base(kBase);
        std::vector<qint64> nums;
        for (int i = 0; i < 50; ++i)
            nums.push_back(s->ajouterLabo(QStringLiteral("LABO %1").arg(i)));
        for (int i = 0; i < 45; ++i)
            (void)s->supprimerLabo(nums[std::size_t(i)], QStringLiteral("LABO %1").arg(i));
        // A purged year leaves free pages for the compaction to give back.
        std::vector<LigneVisite> v(3000, LigneVisite{0, "DUPONT", "LABO 49", "01", "03", "2010", "10H00"});
        ASSERT_TRUE(s->ajouterVisites(v));
        ASSERT_EQ(s->purgerAnnee("2010"), 3000);
    }
    QFile reste(chemin("New.mdb"));
    ASSERT_TRUE(reste.open(QIODevice::WriteOnly));
    reste.write("interrompu");
    reste.close();
    auto f = ouvrir();
    EXPECT_EQ(f->windowTitle(), QStringLiteral(" Utilitaire de maintenance de la Base Quarvel"));

    script_.reponses = {Reponse::Non};
    enfant<QPushButton>(f.get(), "CmdRepare")->click();
    EXPECT_EQ(enfant<QLabel>(f.get(), "LblInfo")->text(), QStringLiteral("Annulé !"));
    EXPECT_FALSE(QFile::exists(chemin("ancien_Quarvel.mdb")));

    const qint64 avant = QFileInfo(chemin(kBase)).size();
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(f.get(), "CmdRepare")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Réparer la base de Calvora?"));
    EXPECT_EQ(enfant<QLabel>(f.get(), "LblInfo")->text(), QStringLiteral("Terminé"));
    EXPECT_FALSE(QFile::exists(chemin("New.mdb")));
    EXPECT_TRUE(QFile::exists(chemin("ancien_Quarvel.mdb")));
    // Compacted: the pages the deleted rows used are given back.
    EXPECT_LT(QFileInfo(chemin(kBase)).size(), avant);
    EXPECT_EQ(QFileInfo(chemin("ancien_Quarvel.mdb")).size(), avant);
    auto s = base(kBase);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s->compter("Labo"), 5);
    EXPECT_TRUE(*s->laboParNom("labo 49"));
    auto ancienne = base("ancien_Quarvel.mdb");
    ASSERT_TRUE(ancienne);
    EXPECT_EQ(*ancienne->compter("Labo"), 5);
}

namespace {

// Overwrites one byte of the store's file inside the first page of the named table
// or index, where the text cle is stored: damage of the kind a failing disk leaves.
void abimer(const QString& base, const char* objet, const QByteArray& cle)
{
    sqlite3* db = connecter(base, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, objet, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const qint64 page = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    sqlite3_step(st);
    const qint64 taille = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    QFile f(base);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek((page - 1) * taille);
    const QByteArray contenu = f.read(taille);
    const qint64 i = cle.isEmpty() ? 0 : contenu.indexOf(cle);
    ASSERT_GE(i, 0);
    f.seek((page - 1) * taille + i);
    f.write(cle.isEmpty() ? QByteArray(8, '\xff') : QByteArray("X"));
}

} // namespace

TEST_F(Fendrel, DommagesReparesOuRefuses)
{
    const struct {
        const char* cas;
        const char* objet;
        QByteArray cle; // empty: the page header itself
        bool reparee;
    } cas[] = {
        {"un index abîmé est reconstruit", "Visite_Labo_Medecin", "LABO 17", true},
        // The check's words name no index for a page it cannot read at all.
        {"la page d'un index illisible est reconstruite", "Visite_An", "", true},
        {"une table abîmée est refusée", "Visite", "", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // Each case on a store of its own.
        QFile::remove(chemin(kBase));
        installer();
        QFile::remove(chemin("ancien_Quarvel.mdb"));
        {
            auto s = base(kBase);
            ASSERT_TRUE(s);
            std::vector<LigneVisite> v;
            for (int i = 0; i < 40; ++i)
                v.push_back({0, "DUPONT", QStringLiteral("LABO %1").arg(i), "01", "03", "2014", ""});
            ASSERT_TRUE(s->ajouterVisites(v));
        }
        abimer(chemin(kBase), c.objet, c.cle);
        {
            auto s = base(kBase);
            ASSERT_TRUE(s);
            ASSERT_FALSE(s->verifierIntegrite().isEmpty());
        }
        const QByteArray avant = [&] {
            QFile f(chemin(kBase));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        script_.oublier();
        auto f = ouvrir();
        script_.reponses = {Reponse::Oui};
        enfant<QPushButton>(f.get(), "CmdRepare")->click();
        ASSERT_EQ(script_.messages.size(), 2u);
        const Message& m = script_.messages[1];
        if (c.reparee) {
            EXPECT_EQ(enfant<QLabel>(f.get(), "LblInfo")->text(), QStringLiteral("Terminé"));
            EXPECT_EQ(m.icone, Icone::Information);
            EXPECT_TRUE(m.texte.contains(QStringLiteral("reconstruits"))) << m.texte.toStdString();
            auto s = base(kBase);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->verifierIntegrite(), QString());
            EXPECT_EQ(*s->compter("Visite"), 40);
            EXPECT_EQ(s->visitesLaboMedecin("LABO 17", "DUPONT")->size(), 1u);
        } else {
            EXPECT_EQ(enfant<QLabel>(f.get(), "LblInfo")->text(), QStringLiteral("Echec"));
            EXPECT_EQ(m.icone, Icone::Critique);
            // One French summary, not the engine's list of defects.
            EXPECT_TRUE(m.texte.contains(QStringLiteral("endommagée"))) << m.texte.toStdString();
            EXPECT_TRUE(m.texte.contains(QStringLiteral("copie de sauvegarde")));
            EXPECT_LE(m.texte.count(QLatin1Char('\n')), 8);
            EXPECT_FALSE(m.texte.contains(QStringLiteral("***"))) << m.texte.toStdString();
            // The first fault in French, the engine's words only as a detail.
            EXPECT_TRUE(m.texte.contains(QStringLiteral("Premier défaut : la page "))) << m.texte.toStdString();
            EXPECT_TRUE(m.texte.contains(QStringLiteral("du fichier est illisible (détail : ")));
            QFile apres(chemin(kBase));
            ASSERT_TRUE(apres.open(QIODevice::ReadOnly));
            EXPECT_TRUE(apres.readAll() == avant) << "the damaged store must be left as it was";
            EXPECT_FALSE(QFile::exists(chemin("ancien_Quarvel.mdb")));
            EXPECT_FALSE(QFile::exists(chemin("New.mdb")));
        }
    }
}

// Stores that open but fail the integrity check (a key of an index overwritten) never
// become the store in use: a safety copy so damaged is refused by the restore; a data
// copy of a store so damaged leaves the program on its own store, saying so; a
// compacted copy damaged while the repair checks it (a failing disk) does not replace
// the store. Each time the store in use is as it was.
TEST_F(Fendrel, BaseAbimeeQuiSOuvreNeDevientJamaisLaBaseEnService)
{
    const auto remplir = [&](const QString& base) {
        auto s = Store::ouvrir(base);
        ASSERT_TRUE(s);
        std::vector<LigneVisite> v;
        for (int i = 0; i < 40; ++i)
            v.push_back({0, "DUPONT", QStringLiteral("LABO %1").arg(i), "01", "03", "2014", ""});
        ASSERT_TRUE(s->ajouterVisites(v));
    };
    const auto octets = [](const QString& f) {
        QFile q(f);
        q.open(QIODevice::ReadOnly);
        return q.readAll();
    };
    const auto abimee = [&](const QString& base) {
        abimer(base, "Visite_Labo_Medecin", "LABO 17");
        auto s = Store::ouvrir(base);
        ASSERT_TRUE(s);
        ASSERT_FALSE(s->verifierIntegrite().isEmpty());
    };

    {
        SCOPED_TRACE("restauration d'une copie abîmée");
        installer({"Dupont"});
        remplir(chemin(kBase));
        ASSERT_TRUE(faireSauvegarde(dossier_->path()));
        const QString copie = sauvegardes(dossier_->path()).first();
        abimee(copie);
        ASSERT_TRUE(demarrer());
        const QByteArray avant = octets(chemin(kBase));
        script_.oublier();
        script_.fichiersAChoisir = {copie};
        script_.reponses = {Reponse::Oui};
        controle<QAction>("mnuRestaurer")->trigger();
        EXPECT_EQ(script_.dernier().icone, Icone::Critique);
        EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("n'est pas une sauvegarde utilisable")))
            << script_.dernier().texte.toStdString();
        EXPECT_TRUE(script_.programmes.isEmpty());
        EXPECT_TRUE(octets(chemin(kBase)) == avant);
        arreter();
    }
    {
        SCOPED_TRACE("copie et déplacement d'une base abîmée");
        dossier_ = std::make_unique<QTemporaryDir>();
        installer({"Dupont"});
        remplir(chemin(kBase));
        abimee(chemin(kBase));
        QDir(dossier_->path()).mkdir("partage");
        ASSERT_TRUE(demarrer());
        script_.oublier();
        script_.reponses = {Reponse::Oui, Reponse::Non};
        script_.dossiersAChoisir = {dossier_->path(), chemin("partage")};
        controle<QAction>("mnuDeplaceBDD")->trigger();
        EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("la copie ne se lit pas comme une base saine")))
            << script_.dernier().texte.toStdString();
        ASSERT_TRUE(f_->base());
        EXPECT_EQ(f_->base()->chemin(), chemin(kBase));
        EXPECT_EQ(f_->repertoireDonnees(), dossier_->path());
        arreter();
    }
    {
        SCOPED_TRACE("réparation dont la copie compactée s'abîme");
        dossier_ = std::make_unique<QTemporaryDir>();
        installer({"Dupont"});
        remplir(chemin(kBase));
        const QByteArray avant = octets(chemin(kBase));
        script_.oublier();
        auto f = ouvrir();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        struct Abimer : QObject {
            QString copie;
            bool fait = false;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (!fait && e->type() == QEvent::Paint &&
                    static_cast<QLabel*>(o)->text() == QStringLiteral("Vérifier")) {
                    fait = true;
                    abimer(copie, "Visite_Labo_Medecin", "LABO 17");
                }
                return false;
            }
        } abimeur;
        abimeur.copie = chemin(kBaseCompactee);
        enfant<QLabel>(f.get(), "LblInfo")->installEventFilter(&abimeur);
        script_.reponses = {Reponse::Oui};
        enfant<QPushButton>(f.get(), "CmdRepare")->click();
        EXPECT_TRUE(abimeur.fait);
        EXPECT_EQ(enfant<QLabel>(f.get(), "LblInfo")->text(), QStringLiteral("Echec"));
        EXPECT_EQ(script_.dernier().icone, Icone::Critique);
        EXPECT_TRUE(octets(chemin(kBase)) == avant);
        EXPECT_FALSE(QFile::exists(chemin(kBaseCompactee)));
        EXPECT_FALSE(QFile::exists(chemin(kAncienneBaseFendrel)));
    }
}

// The compacted copy is read back before it may take the store's place: one that
// cannot be opened (here its first page is overwritten while the window says it checks
// it, as a failing disk would leave it) leaves the store as it was, says so, and is not
// mistaken for a damaged store.
TEST_F(Fendrel, CopieCompacteeIllisibleNeRemplaceRien)
{
    installer({"Dupont"});
    {
        auto s = base(kBase);
        s->ajouterLabo("ALPHA");
        s->ajouterVisite({0, "DUPONT", "ALPHA", "05", "03", "2014", ""});
    }
    const QByteArray avant = [&] {
        QFile f(chemin(kBase));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    auto f = ouvrir();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    // The step is drawn at once (the window repaints it): the copy is whole by then.
    struct Abimer : QObject {
        QString copie;
        QStringList etapes;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            const QString texte = static_cast<QLabel*>(o)->text();
            if (e->type() == QEvent::Paint && (etapes.isEmpty() || etapes.last() != texte)) {
                etapes << texte;
                if (texte == QStringLiteral("Vérifier")) {
                    QFile c(copie);
                    if (c.open(QIODevice::ReadWrite))
                        c.write(QByteArray(100, 'x'));
                }
            }
            return false;
        }
    } abimer;
    abimer.copie = chemin(kBaseCompactee);
    enfant<QLabel>(f.get(), "LblInfo")->installEventFilter(&abimer);
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(f.get(), "CmdRepare")->click();
    EXPECT_TRUE(abimer.etapes.contains(QStringLiteral("Vérifier"))) << abimer.etapes.join(" | ").toStdString();
    EXPECT_EQ(enfant<QLabel>(f.get(), "LblInfo")->text(), QStringLiteral("Echec"));
    ASSERT_EQ(script_.messages.size(), 2u);
    const Message& m = script_.messages[1];
    EXPECT_EQ(m.icone, Icone::Critique);
    EXPECT_TRUE(m.texte.startsWith(QStringLiteral("La base compactée n'a pas pu être relue"))) << m.texte.toStdString();
    EXPECT_FALSE(m.texte.contains(QStringLiteral("endommagée"))) << m.texte.toStdString();
    EXPECT_TRUE(m.texte.endsWith(QStringLiteral("La base de données n'a pas été modifiée.")));
    QFile apres(chemin(kBase));
    ASSERT_TRUE(apres.open(QIODevice::ReadOnly));
    EXPECT_TRUE(apres.readAll() == avant);
    EXPECT_FALSE(QFile::exists(chemin(kAncienneBaseFendrel)));
    EXPECT_FALSE(QFile::exists(chemin(kBaseCompactee)));
    EXPECT_EQ(*base()->compter("Visite"), 1);
}

// A main program running on the store holds it: the repair says to close it first
// and touches nothing.
TEST_F(Fendrel, CalvoraOuvertSurLaBase)
{
    installer({"Dupont"});
    ASSERT_TRUE(demarrer());
    auto f = ouvrir();
    script_.oublier();
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(f.get(), "CmdRepare")->click();
    EXPECT_EQ(enfant<QLabel>(f.get(), "LblInfo")->text(), QStringLiteral("Echec"));
    ASSERT_EQ(script_.messages.size(), 2u);
    EXPECT_TRUE(script_.messages[1].texte.contains(QStringLiteral("Fermez Calvora")));
    EXPECT_FALSE(QFile::exists(chemin("ancien_Quarvel.mdb")));
    arreter();
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(f.get(), "CmdRepare")->click();
    EXPECT_EQ(enfant<QLabel>(f.get(), "LblInfo")->text(), QStringLiteral("Terminé"));
}

// A store that cannot be read (not a store at all, or cut short) is left as it is, and
// the user is sent to a safety copy, never back to the repair he is running.
TEST_F(Fendrel, BaseIllisibleLaisseeIntacte)
{
    installer();
    {
        auto s = base(kBase);
        std::vector<LigneVisite> v;
        for (int i = 0; i < 2000; ++i)
            v.push_back({0, "DUPONT", QStringLiteral("LABO %1").arg(i), "01", "03", "2014", ""});
        ASSERT_TRUE(s->ajouterVisites(v));
    }
    const QByteArray entiere = [&] {
        QFile f(chemin(kBase));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const QByteArray& contenu : {QByteArray("abimee"), entiere.left(entiere.size() / 2)}) {
        SCOPED_TRACE(contenu.size());
        {
            QFile f(chemin(kBase));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(contenu);
        }
        script_.oublier();
        auto fen = ouvrir();
        script_.reponses = {Reponse::Oui};
        enfant<QPushButton>(fen.get(), "CmdRepare")->click();
        EXPECT_EQ(enfant<QLabel>(fen.get(), "LblInfo")->text(), QStringLiteral("Echec"));
        EXPECT_EQ(script_.dernier().icone, Icone::Critique);
        EXPECT_FALSE(script_.dernier().texte.contains(QStringLiteral("Réparer et compacter")))
            << script_.dernier().texte.toStdString();
        QFile apres(chemin(kBase));
        ASSERT_TRUE(apres.open(QIODevice::ReadOnly));
        EXPECT_TRUE(apres.readAll() == contenu);
        EXPECT_FALSE(QFile::exists(chemin("ancien_Quarvel.mdb")));
        EXPECT_FALSE(QFile::exists(chemin("New.mdb")));
    }
    EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("copie de sauvegarde")))
        << script_.dernier().texte.toStdString();
}

// A store still in the Jet format of an older program: the main program converts it
// first, and nothing is touched.
TEST_F(Fendrel, BaseAccessAConvertirDAbord)
{
    installer();
    QFile::remove(chemin(kBase));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"), chemin(kBase)));
    const qint64 taille = QFileInfo(chemin(kBase)).size();
    auto f = ouvrir();
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(f.get(), "CmdRepare")->click();
    EXPECT_EQ(enfant<QLabel>(f.get(), "LblInfo")->text(), QStringLiteral("Echec"));
    EXPECT_TRUE(script_.dernier().texte.contains(QStringLiteral("démarrez d'abord Calvora, qui la convertira")))
        << script_.dernier().texte.toStdString();
    EXPECT_EQ(QFileInfo(chemin(kBase)).size(), taille);
    EXPECT_FALSE(QFile::exists(chemin("ancien_Quarvel.mdb")));
}

TEST_F(Fendrel, RevenirACalvora)
{
    installer();
    auto f = ouvrir();
    script_.reponses = {Reponse::Non};
    enfant<QPushButton>(f.get(), "CmdCompacte")->click();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(script_.programmes.isEmpty());
    script_.reponses = {Reponse::Oui};
    enfant<QPushButton>(f.get(), "CmdCompacte")->click();
    EXPECT_EQ(script_.dernier().texte, QStringLiteral("Relancer Calvora?"));
    EXPECT_EQ(script_.programmes, QStringList{chemin("Quarvel")});
    EXPECT_FALSE(f->isVisible());
}

} // namespace calvora::test

namespace calvora::test {

// The folders an installed program makes for the user (its settings, its data) are his
// alone under the usual umask 022: their files' names (a doctor's absences, his caps)
// say whom the practice sees. A folder that is already there keeps its rights.
TEST_F(Fendrel, DossiersDeLUtilisateurPourLuiSeul)
{
    const QString programme = QStringLiteral("/proc/sys");
    if (QFileInfo(programme).isWritable())
        GTEST_SKIP() << "/proc/sys can be written here";
    QStandardPaths::setTestModeEnabled(true);
    const auto fin = qScopeGuard([] { QStandardPaths::setTestModeEnabled(false); });
    const mode_t masque = ::umask(022);
    const auto remettre = qScopeGuard([&] { ::umask(masque); });
    const QString config = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("Calvora");
    const QString donnees = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("Calvora");
    const auto mode = [](const QString& d) {
        struct stat st {};
        ::stat(QFile::encodeName(d).constData(), &st);
        return st.st_mode & 07777;
    };
    for (const QString& d : {config, donnees})
        QDir(d).removeRecursively();
    EXPECT_EQ(dossierDuPoste(programme), config);
    EXPECT_EQ(repertoireDonneesParDefaut(programme), donnees);
    EXPECT_EQ(mode(config), 0700u);
    EXPECT_EQ(mode(donnees), 0700u);
    // Shared by the user with his group on purpose: left so.
    ::chmod(QFile::encodeName(donnees).constData(), 02770);
    EXPECT_EQ(repertoireDonneesParDefaut(programme), donnees);
    EXPECT_EQ(mode(donnees), 02770u);
    for (const QString& d : {config, donnees})
        QDir(d).removeRecursively();
}

// An installed program (its folder cannot be written; /proc/sys stands for it, since
// not even root may write there) keeps this workstation's files in the user's
// configuration folder and proposes the user's data folder; Fendrel finds them there.
TEST_F(Fendrel, ProgrammeInstalleFichiersChezLUtilisateur)
{
    const QString programme = QStringLiteral("/proc/sys");
    if (QFileInfo(programme).isWritable())
        GTEST_SKIP() << "/proc/sys can be written here";
    QStandardPaths::setTestModeEnabled(true);
    const QString config = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("Calvora");
    const QString donnees = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("Calvora");
    QDir(config).removeRecursively();
    QDir(donnees).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(donnees));
    ASSERT_TRUE(Store::creer(QDir(donnees).filePath(kBase)));
    {
        FrmLabo f(programme);
        ASSERT_TRUE(f.demarrer()) << script_.textes().join(" | ").toStdString();
        // The two first-run messages, then the one of an empty doctors list.
        ASSERT_EQ(script_.messages.size(), 3u) << script_.textes().join(" | ").toStdString();
        EXPECT_EQ(script_.messages[0].texte,
                  QStringLiteral("Le chemin de la base de données est, par défaut, le dossier %1.")
                      .arg(QDir::toNativeSeparators(donnees)));
        EXPECT_EQ(f.repertoireDonnees(), donnees);
        EXPECT_EQ(*lireLignes(QDir(config).filePath(kFichierChemin)),
                  QStringList{QDir::toNativeSeparators(donnees)});
        EXPECT_TRUE(QFile::exists(QDir(config).filePath("Vs.ini")));
        f.close();
    }
    script_.oublier();
    FrmFendrel fendrel(programme);
    EXPECT_TRUE(fendrel.charger()) << script_.textes().join(" | ").toStdString();
    EXPECT_EQ(fendrel.CheminBase, donnees);
    QDir(config).removeRecursively();
    QDir(donnees).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
}

} // namespace calvora::test

namespace calvora::test {

// The window of fixed size asks the window system for its close button only (no
// minimise, no maximise), and is wide enough for its caption whole.
TEST_F(Fendrel, FenetreFermableSeulementEtTitreEntier)
{
    FrmFendrel f(dossier_->path());
    f.show();
    ASSERT_TRUE(f.windowHandle());
    const Qt::WindowFlags drapeaux = f.windowHandle()->flags();
    EXPECT_TRUE(drapeaux & Qt::CustomizeWindowHint);
    EXPECT_TRUE(drapeaux & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(drapeaux & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(drapeaux & Qt::WindowMaximizeButtonHint);
    QFont gras = f.font();
    gras.setBold(true);
    EXPECT_GE(f.width(), QFontMetrics(gras).horizontalAdvance(f.windowTitle()) + 120);
}

} // namespace calvora::test

#include "store/Verrou.h"

#include "ui/DossierEnLectureSeule.h"

namespace calvora::test {

// A data folder this workstation may only read: the repair says which folder and what
// to do, never the engine's bare words, and leaves the store as it was.
TEST_F(Fendrel, DossierDesDonneesEnLectureSeule)
{
    const struct {
        const char* cas;
        bool verrouPresent; // the lock file left by an earlier start, or none yet
    } cas[] = {{"sans fichier de verrou", false}, {"fichier de verrou présent", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        QTemporaryDir racine;
        ASSERT_TRUE(racine.isValid());
        DossierEnLectureSeule dossier(racine.path());
        const QString& ecrit = dossier.ecrit();
        ASSERT_TRUE(Store::creer(QDir(ecrit).filePath(kBase)));
        {
            auto s = Store::ouvrir(QDir(ecrit).filePath(kBase));
            ASSERT_TRUE(s);
            s->ajouterLabo("ALPHA");
        }
        if (c.verrouPresent) {
            QFile v(QDir(ecrit).filePath(kFichierVerrou));
            ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(dossier.fermer());
        const QString donnees = dossier.chemin();
        ASSERT_TRUE(ecrireLignes(chemin(kFichierChemin), {donnees}));
        const QByteArray avant = [&] {
            QFile f(QDir(donnees).filePath(kBase));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        script_.oublier();
        FrmFendrel f(dossier_->path());
        ASSERT_TRUE(f.charger()) << script_.textes().join(" | ").toStdString();
        f.show();
        script_.reponses = {Reponse::Oui};
        enfant<QPushButton>(&f, "CmdRepare")->click();
        EXPECT_EQ(enfant<QLabel>(&f, "LblInfo")->text(), QStringLiteral("Echec"));
        ASSERT_EQ(script_.messages.size(), 2u) << script_.textes().join(" | ").toStdString();
        const Message& m = script_.messages[1];
        EXPECT_EQ(m.icone, Icone::Critique);
        EXPECT_TRUE(m.texte.startsWith(QStringLiteral("Le dossier des données %1 est en lecture seule depuis ce poste")
                                           .arg(QDir::toNativeSeparators(donnees))))
            << m.texte.toStdString();
        EXPECT_TRUE(m.texte.contains(QStringLiteral("demandez le droit d'y écrire"))) << m.texte.toStdString();
        EXPECT_FALSE(m.texte.contains(QStringLiteral("No such file"))) << m.texte.toStdString();
        EXPECT_TRUE(m.texte.endsWith(QStringLiteral("La base de données n'a pas été modifiée.")));
        QFile apres(QDir(donnees).filePath(kBase));
        ASSERT_TRUE(apres.open(QIODevice::ReadOnly));
        EXPECT_TRUE(apres.readAll() == avant);
    }
}

} // namespace calvora::test
