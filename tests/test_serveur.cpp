// A practice moved to a PostgreSQL server and back, on a real server: a throwaway
// cluster of its own (initdb in a scratch folder, a Unix socket only), stopped at the end.
#include "LigneSqlite.h"
#include "GrappePg.h"
#include "common/Erreurs.h"
#include "common/FichierTexte.h"
#include "store/DialectePg.h"
#include "store/Reparation.h"
#include "store/ServeurPg.h"
#include "store/Store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace calvora;

namespace {

using essai::GrappePg;

class Serveur : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GrappePg::instance())
            GTEST_SKIP() << "pas de serveur PostgreSQL sur cette machine (paquet postgresql)";
        // A new empty database for each test.
        connexion_ = GrappePg::instance()->nouvelleBase();
    }
    QString connexion() const { return connexion_; }
    // A new, empty store in this test's database, opened.
    std::unique_ptr<Store> nouveauMagasin()
    {
        QString erreur;
        EXPECT_TRUE(creerSurServeur(connexion(), &erreur)) << erreur.toStdString();
        auto s = Store::ouvrirServeur(connexion(), &erreur);
        EXPECT_TRUE(s) << erreur.toStdString();
        return s;
    }
    static QString connexion(const QString& base) { return GrappePg::instance()->connexion(base); }
    static QStringList executer(const QString& conninfo, const QString& sql)
    {
        return GrappePg::executer(conninfo, sql);
    }
    // The rows of a store file's table by position, Num first, as the server shows them.
    static QStringList lignesFichier(const QString& fichier, const char* table, int colonnes)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(fichier.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 ORDER BY Num").arg(table).toUtf8().constData(), -1, &st,
                           nullptr);
        QStringList r;
        while (sqlite3_step(st) == SQLITE_ROW)
            r << essai::ligneSqlite(st, colonnes);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return r;
    }

    QString connexion_;
    QTemporaryDir local_;
};

// A store with what a practice's data holds: accents, œ and €, CR LF in notes, NULL
// and empty texts, gaps in the numbering.
QString magasin(const QTemporaryDir& d)
{
    const QString b = d.filePath(QStringLiteral("Quarvel.mdb"));
    Store::creer(b);
    auto s = Store::ouvrir(b);
    s->ajouterLabo(QStringLiteral("THÉRABEL"));
    (void)s->supprimerLabo(s->ajouterLabo(QStringLiteral("PARTI")), QStringLiteral("PARTI"));
    const qint64 oeuvre = s->ajouterLabo(QStringLiteral("ŒUVRE €"));
    EXPECT_TRUE(s->majChampLabo(oeuvre, ChampLabo::Laboratoire, QStringLiteral("Notes :\r\nà revoir\tvite \\ bientôt")));
    EXPECT_TRUE(s->majChampLabo(oeuvre, ChampLabo::Tel, QString()));
    s->ajouterPassages(
        {{QStringLiteral("THÉRABEL"), QStringLiteral("DUPONT")}, {QStringLiteral("ŒUVRE €"), QStringLiteral("Élise")}});
    s->fixerPassage(s->passage(QStringLiteral("THÉRABEL"), QStringLiteral("DUPONT"))->value().num, QStringLiteral("3"));
    s->ajouterVisite({0, QStringLiteral("DUPONT"), QStringLiteral("THÉRABEL"), QStringLiteral("05"),
                      QStringLiteral("03"), QStringLiteral("2014"), QStringLiteral("10H30")});
    s->ajouterVisite({0, QStringLiteral("Élise"), QStringLiteral("ŒUVRE €"), QStringLiteral("5"), QStringLiteral("3"),
                      QStringLiteral("2014"), QString()});
    s->ajouterProduit({0, QStringLiteral("DUPONT"), QStringLiteral("THÉRABEL"), QStringLiteral("Zoé"),
                       QDate(2014, 3, 5), QStringLiteral("Œstrogel\nDoliprane\n")});
    return b;
}

} // namespace

// A connection the server ended while idle (a restart, an idle timeout): a read, and a
// command that begins with its transaction, each go through on a new connection with
// the program's settings, and no read is counted as failed.
TEST_F(Serveur, UneConnexionFermeeParLeServeurEstRefaite)
{
    auto s = nouveauMagasin();
    ASSERT_TRUE(s);
    s->ajouterVisite({0, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("05"), QStringLiteral("03"),
                      QStringLiteral("2014"), QString()});
    const auto couper = [&] {
        ASSERT_EQ(executer(connexion(), QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                                       "WHERE datname = current_database() AND application_name = "
                                                       "'Calvora'")),
                  QStringList{"1"});
        // The server has ended it before the next statement is sent.
        for (int i = 0; i < 100 && executer(connexion(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                                         "datname = current_database() AND "
                                                                         "application_name = 'Calvora'")) !=
                                       QStringList{"0"};
             ++i)
            usleep(10000);
    };
    const struct {
        const char* quoi;
        std::function<void()> faire;
    } cas[] = {
        {"une lecture", [&] { EXPECT_EQ(*s->compter("Visite"), 1); }},
        {"une transaction", [&] { EXPECT_EQ(s->purgerAnnee(QStringLiteral("2014")), 1); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        const int echecs = s->nombreEchecs();
        couper();
        c.faire();
        EXPECT_EQ(s->nombreEchecs(), echecs);
        EXPECT_EQ(executer(connexion(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                       "current_database() AND application_name = 'Calvora'")),
                  QStringList{"1"});
    }
    EXPECT_EQ(*s->compter("Visite"), 0);
}

// There and back: every row in its place, numbers kept, names compared as the practice
// compares them on the server, and new rows numbered after the old ones.
TEST_F(Serveur, UnCabinetVaAuServeurEtEnRevient)
{
    const QString source = magasin(local_);
    QString rapport, erreur;
    ASSERT_TRUE(copierVersServeur(source, connexion(), &rapport, &erreur)) << erreur.toStdString();
    EXPECT_EQ(rapport, QStringLiteral("Copie vers le serveur terminée :\nLabo : 2 ligne(s)\nPassage : 2 ligne(s)\n"
                                      "Visite : 2 ligne(s)\nProduit : 1 ligne(s)"));
    const struct {
        const char* table;
        int colonnes;
    } tables[] = {{"Labo", 15}, {"Passage", 6}, {"Visite", 7}, {"Produit", 6}};
    for (const auto& t : tables)
        EXPECT_EQ(executer(connexion(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"Num\"").arg(t.table)),
                  lignesFichier(source, t.table, t.colonnes))
            << t.table;
    // Vacuumed once copied: the product search reads its index alone from the first use.
    EXPECT_EQ(executer(connexion(), QStringLiteral("SELECT relallvisible > 0 FROM pg_class WHERE relname = 'Produit'")),
              QStringList{"t"});
    // "É" equals "é", "é" differs from "e".
    EXPECT_EQ(executer(connexion(), QStringLiteral("SELECT \"Num\" FROM \"Labo\" WHERE \"Labo\" = 'thérabel'")),
              QStringList{"1"});
    EXPECT_TRUE(
        executer(connexion(), QStringLiteral("SELECT \"Num\" FROM \"Labo\" WHERE \"Labo\" = 'therabel'")).isEmpty());
    // The deleted laboratory's number is not given again.
    EXPECT_EQ(
        executer(connexion(), QStringLiteral("INSERT INTO \"Labo\" (\"Labo\") VALUES ('NOUVEAU') RETURNING \"Num\"")),
        QStringList{"4"});

    const QString retour = local_.filePath(QStringLiteral("Retour.mdb"));
    ASSERT_TRUE(copierDepuisServeur(connexion(), retour, &rapport, &erreur)) << erreur.toStdString();
    EXPECT_TRUE(rapport.endsWith(QStringLiteral("Labo : 3 ligne(s)\nPassage : 2 ligne(s)\nVisite : 2 ligne(s)\n"
                                                "Produit : 1 ligne(s)")))
        << rapport.toStdString();
    for (const auto& t : tables)
        EXPECT_EQ(lignesFichier(retour, t.table, t.colonnes),
                  executer(connexion(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"Num\"").arg(t.table)))
            << t.table;
    auto s = Store::ouvrir(retour);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->verifierIntegrite(), QString());
    EXPECT_EQ(s->visitesLaboMedecin(QStringLiteral("œuvre €"), QStringLiteral("ÉLISE"))->size(), 1u);
    EXPECT_EQ(s->ajouterLabo(QStringLiteral("ENCORE")), 5);
}

// Numbers given once are never given again, whichever way the store goes: a visit
// deleted last in the file, then one deleted last on the server (its number is also its
// calendar entry's UID). Products without a date (NULL, as an older program's store
// brings them, or empty) come after the dated ones on the server as in the file.
TEST_F(Serveur, NumerosDesVisitesSupprimeesEtProduitsSansDate)
{
    const QString source = magasin(local_);
    {
        auto f = Store::ouvrir(source);
        ASSERT_TRUE(f);
        const qint64 derniere = f->ajouterVisite({0, "DUPONT", "THÉRABEL", "06", "03", "2014", ""});
        ASSERT_EQ(derniere, 3);
        ASSERT_TRUE(f->supprimerVisiteNum(derniere, "THÉRABEL", "DUPONT"));
        f->ajouterProduit({0, "DUPONT", "THÉRABEL", "Zoé", QDate(2014, 3, 1), "Spasfon\n"});
        f->ajouterProduit({0, "DUPONT", "THÉRABEL", "Zoé", QDate(), "Gaviscon\n"});
        const qint64 nul = f->ajouterProduit({0, "DUPONT", "THÉRABEL", "Zoé", QDate(2014, 2, 1), "Smecta\n"});
        // Written as another program writes it, with the store's own functions.
        f.reset();
        sqlite3* db = connecter(source, SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(db);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, QStringLiteral("UPDATE Produit SET Date = NULL WHERE Num = %1").arg(nul).toUtf8().constData(),
                               nullptr, nullptr, &msg),
                  SQLITE_OK)
            << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
    const auto ordre = [](Store& s) {
        QStringList dates, r;
        const auto produits = s.produitsMedecinAvant(QStringLiteral("DUPONT"), QString(), 10, &dates);
        EXPECT_TRUE(produits.ok());
        for (const LigneProduit& p : *produits)
            r << p.produit.trimmed();
        return r;
    };
    const QStringList attendu{"Œstrogel\nDoliprane", "Spasfon", "Gaviscon", "Smecta"};
    EXPECT_EQ(ordre(*Store::ouvrir(source)), attendu);

    QString rapport, erreur;
    ASSERT_TRUE(copierVersServeur(source, connexion(), &rapport, &erreur)) << erreur.toStdString();
    {
        auto sv = Store::ouvrirServeur(connexion(), &erreur);
        ASSERT_TRUE(sv) << erreur.toStdString();
        EXPECT_EQ(ordre(*sv), attendu);
        const qint64 surServeur = sv->ajouterVisite({0, "DUPONT", "THÉRABEL", "07", "03", "2014", ""});
        EXPECT_EQ(surServeur, 4);
        ASSERT_TRUE(sv->supprimerVisiteNum(surServeur, "THÉRABEL", "DUPONT"));
    }
    const QString retour = local_.filePath(QStringLiteral("Retour.mdb"));
    ASSERT_TRUE(copierDepuisServeur(connexion(), retour, &rapport, &erreur)) << erreur.toStdString();
    auto s = Store::ouvrir(retour);
    ASSERT_TRUE(s);
    EXPECT_EQ(ordre(*s), attendu);
    EXPECT_EQ(s->ajouterVisite({0, "DUPONT", "THÉRABEL", "08", "03", "2014", ""}), 5);
}

// The README's steps to make the practice's role and database, run as written by the
// server's superuser (the role made there is no superuser), let the copy and the start
// work on PostgreSQL 15, where the schema public is no longer everyone's.
TEST_F(Serveur, LesEtapesDuReadmeSuffisent)
{
    QFile readme(QStringLiteral(CALVORA_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString texte = QString::fromUtf8(readme.readAll());
    // The commands of step 1 of "How to move" (its indented block), and the connection
    // string of step 3.
    const QString etapes = texte.section(QStringLiteral("### How to move"), 1).section(QStringLiteral("\n2. "), 0, 0);
    QStringList commandes;
    for (const QString& ligne : etapes.split(QLatin1Char('\n')))
        if (ligne.startsWith(QStringLiteral("        ")) && !ligne.trimmed().isEmpty())
            commandes << ligne.trimmed();
    ASSERT_GE(commandes.size(), 2) << etapes.toStdString();
    for (const QString& commande : commandes) {
        SCOPED_TRACE(commande.toStdString());
        const QStringList mots = QProcess::splitCommand(commande);
        QString sortie;
        ASSERT_TRUE(GrappePg::instance()->lancerClient(mots.first(), mots.mid(1), &sortie)) << sortie.toStdString();
    }
    QString connexionReadme = texte.section(QStringLiteral("\n3. "), 1).section(QLatin1Char('`'), 1, 1);
    ASSERT_TRUE(connexionReadme.startsWith(QStringLiteral("host=serveur "))) << connexionReadme.toStdString();
    connexionReadme.replace(QStringLiteral("host=serveur"), QStringLiteral("host=") + GrappePg::instance()->hote());
    const QString role = connexionReadme.section(QStringLiteral("user="), 1).section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(executer(connexion(QStringLiteral("postgres")),
                       QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = '%1'").arg(role)),
              QStringList{"f"});

    QString rapport, erreur;
    ASSERT_TRUE(copierVersServeur(magasin(local_), connexionReadme, &rapport, &erreur)) << erreur.toStdString();
    auto s = Store::ouvrirServeur(connexionReadme, &erreur);
    ASSERT_TRUE(s) << erreur.toStdString();
    EXPECT_EQ(s->visitesLaboMedecin(QStringLiteral("œuvre €"), QStringLiteral("ÉLISE"))->size(), 1u);
}

// A role given every right on the database but none on its schema public (the steps
// that sufficed before PostgreSQL 15) is told in French which GRANT is missing, before
// anything is copied; once that GRANT is run, the copy works.
TEST_F(Serveur, UnRoleSansDroitSurLeSchemaApprendLeGrantQuiManque)
{
    const QString base = connexion().section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
    executer(connexion(QStringLiteral("postgres")), QStringLiteral("CREATE ROLE commis LOGIN"));
    executer(connexion(QStringLiteral("postgres")), QStringLiteral("GRANT ALL ON DATABASE %1 TO commis").arg(base));
    const QString commis = QStringLiteral("host=%1 dbname=%2 user=commis").arg(GrappePg::instance()->hote(), base);
    const QString source = magasin(local_);
    QString rapport, erreur;
    ASSERT_FALSE(copierVersServeur(source, commis, &rapport, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Le rôle commis n'a pas le droit de créer des tables dans le schéma public de la "
                                     "base %1 du serveur : depuis PostgreSQL 15, un droit sur la base (GRANT … ON "
                                     "DATABASE) ne le donne plus. Rien n'a été copié.\n\n"
                                     "Sur le serveur, donnez-lui ce droit, dans cette base (psql -d %1) :\n"
                                     "    GRANT CREATE, USAGE ON SCHEMA public TO commis;\n"
                                     "ou faites-le propriétaire de la base :\n"
                                     "    ALTER DATABASE %1 OWNER TO commis;\n"
                                     "puis recommencez la copie.")
                          .arg(base));
    EXPECT_EQ(executer(connexion(), QStringLiteral("SELECT count(*) FROM pg_class WHERE relnamespace = "
                                                   "'public'::regnamespace")),
              QStringList{"0"});
    executer(connexion(), QStringLiteral("GRANT CREATE, USAGE ON SCHEMA public TO commis"));
    EXPECT_TRUE(copierVersServeur(source, commis, &rapport, &erreur)) << erreur.toStdString();
}

// All or nothing: a server database that already holds the practice's tables is refused,
// and a copy that fails half-way leaves the server database empty; the way back never
// writes over a file.
TEST_F(Serveur, ToutOuRien)
{
    const QString source = magasin(local_);
    QString rapport, erreur;
    // A row the server cannot hold (bytes that are no UTF-8 text) stops the copy after
    // the first tables were written.
    {
        sqlite3* db = connecter(source, SQLITE_OPEN_READWRITE);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE Produit SET Produit = CAST(X'FF41' AS TEXT)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_FALSE(copierVersServeur(source, connexion(), &rapport, &erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("La copie vers le serveur a échoué ; la base du serveur n'a pas été "
                                                 "modifiée.")))
        << erreur.toStdString();
    EXPECT_EQ(
        executer(connexion(), QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                             "'public'")),
        QStringList{"0"});

    QTemporaryDir autre;
    const QString saine = magasin(autre);
    ASSERT_TRUE(copierVersServeur(saine, connexion(), &rapport, &erreur)) << erreur.toStdString();
    EXPECT_FALSE(copierVersServeur(saine, connexion(), &rapport, &erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("contient déjà des tables de Calvora"))) << erreur.toStdString();
    EXPECT_EQ(executer(connexion(), QStringLiteral("SELECT count(*) FROM \"Labo\"")), QStringList{"2"});

    EXPECT_FALSE(copierDepuisServeur(connexion(), source, &rapport, &erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("existe déjà"))) << erreur.toStdString();
    EXPECT_FALSE(copierVersServeur(saine, connexion(QStringLiteral("absente")), &rapport, &erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Le serveur de base de données n'a pas pu être joint")))
        << erreur.toStdString();
}

// The command line moves a genuine Jet store of an older program to the server and
// brings it back as a store of this version, saying what it copied.
TEST_F(Serveur, MiradeEnLigneDeCommande)
{
    QProcess p;
    // A password on the command line, in any form libpq reads, is refused before
    // anything is copied, either way.
    for (const QString& avecMotDePasse :
         {connexion() + QStringLiteral(" password=secret"), QStringLiteral("postgresql://u:secret@localhost/base")}) {
        SCOPED_TRACE(avecMotDePasse.toStdString());
        for (const QStringList& args :
             {QStringList{QStringLiteral("--vers-serveur"), QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"), avecMotDePasse},
              QStringList{QStringLiteral("--depuis-serveur"), avecMotDePasse, local_.filePath(QStringLiteral("Refus.mdb"))}}) {
            p.start(QStringLiteral(CALVORA_MIRADE), args);
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 1);
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).trimmed(), refusMotDePasse());
        }
    }
    EXPECT_TRUE(executer(connexion(), QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_name = 'Labo'")).isEmpty());
    EXPECT_FALSE(QFile::exists(local_.filePath(QStringLiteral("Refus.mdb"))));
    // Files that are not a store of the program: their rows would go to the server by
    // position (a laboratory named after a representative, visits whose doctor is a
    // laboratory). Each is refused before the server is touched, saying what it is.
    const auto sqlite = [&](const QString& nom, const char* texte) {
        const QString f = local_.filePath(nom);
        sqlite3* db = nullptr;
        sqlite3_open(f.toUtf8().constData(), &db);
        EXPECT_EQ(sqlite3_exec(db, texte, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return f;
    };
    const std::vector<std::pair<QString, QString>> refusees = {
        {QStringLiteral(CALVORA_DONNEES_JET "/Ostrel.mdb"), QStringLiteral("est une ancienne base de rendez-vous (Ostrel.mdb)")},
        {sqlite(QStringLiteral("Ostrel.mdb"),
                "CREATE TABLE Labo (c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13);"
                "CREATE TABLE Passage (c0, c1, c2, c3, c4); CREATE TABLE Visite (c0, c1, c2, c3, c4, c5, c6);"
                "INSERT INTO Labo (c0, c1) VALUES ('SANOFI', 'Jean Durand');"),
         QStringLiteral("est une ancienne base de rendez-vous (Ostrel.mdb)")},
        {sqlite(QStringLiteral("Autre.mdb"),
                "CREATE TABLE Labo (Num INTEGER PRIMARY KEY, Societe); CREATE TABLE Visite (Num INTEGER PRIMARY KEY, "
                "Quand); CREATE TABLE Passage (Num INTEGER PRIMARY KEY, Combien);"),
         QStringLiteral("n'est pas une base de Calvora : sa table Labo a 2 colonnes")},
    };
    for (const auto& [source, dit] : refusees) {
        SCOPED_TRACE(source.toStdString());
        p.start(QStringLiteral(CALVORA_MIRADE), {QStringLiteral("--vers-serveur"), source, connexion()});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        const QString erreur = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(erreur.contains(dit)) << erreur.toStdString();
        EXPECT_TRUE(erreur.contains(QStringLiteral("La base du serveur n'a pas été modifiée."))) << erreur.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(
            executer(connexion(), QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_name = 'Labo'"))
                .isEmpty());
    }
    p.start(QStringLiteral(CALVORA_MIRADE),
            {QStringLiteral("--vers-serveur"), QStringLiteral(CALVORA_DONNEES_JET "/Quarvel.mdb"), connexion()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString sortie = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(sortie.startsWith(QStringLiteral("Copie vers le serveur terminée :\nLabo : "))) << sortie.toStdString();
    const QStringList labos = executer(connexion(), QStringLiteral("SELECT count(*) FROM \"Labo\""));
    ASSERT_EQ(labos.size(), 1);
    EXPECT_GT(labos.first().toInt(), 0);

    const QString retour = local_.filePath(QStringLiteral("Retour.mdb"));
    p.start(QStringLiteral(CALVORA_MIRADE), {QStringLiteral("--depuis-serveur"), connexion(), retour});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    auto s = Store::ouvrir(retour);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s->compter(QStringLiteral("Labo")), labos.first().toInt());
    // The store it writes, started from a session with the usual mask, is the owner's
    // alone in a private folder, the group's too in a folder shared by its group.
    const mode_t masque = ::umask(022);
    ASSERT_TRUE(QDir(local_.path()).mkdir(QStringLiteral("partage")));
    for (const auto& [dossier, attendu] : {std::pair{0700u, 0600u}, std::pair{02770u, 0660u}}) {
        const QString d = local_.filePath(QStringLiteral("partage"));
        ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), dossier), 0);
        const QString nouvelle = QDir(d).filePath(QStringLiteral("Retour %1.mdb").arg(dossier, 0, 8));
        p.start(QStringLiteral(CALVORA_MIRADE), {QStringLiteral("--depuis-serveur"), connexion(), nouvelle});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(nouvelle).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, attendu) << dossier;
    }
    ::umask(masque);

    // A file that is not there: a French sentence naming it, and a failure code.
    p.start(QStringLiteral(CALVORA_MIRADE),
            {QStringLiteral("--vers-serveur"), local_.filePath("absente.mdb"), connexion()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("absente.mdb est introuvable")));
}

// The copy to the server reads the practice's store while another workstation commits
// (its write lock held a moment, readers shut out): it waits for that commit, as every
// workstation does, instead of failing at once on "database is locked", and copies the
// store as the commit left it.
TEST_F(Serveur, LaCopieAttendLaFinDUneEcritureDUnAutrePoste)
{
    const QString source = magasin(local_);
    QProcess poste;
    poste.start(QStringLiteral(CALVORA_INTERROMPRE), {QStringLiteral("ecrire"), source, QStringLiteral("400")});
    ASSERT_TRUE(poste.waitForReadyRead(30000));
    ASSERT_EQ(poste.readLine(), QByteArray("debut\n"));
    ASSERT_TRUE(poste.canReadLine() || poste.waitForReadyRead(30000));
    ASSERT_EQ(poste.readLine(), QByteArray("pret\n"));
    QString rapport, erreur;
    EXPECT_TRUE(copierVersServeur(source, connexion(), &rapport, &erreur)) << erreur.toStdString();
    ASSERT_TRUE(poste.waitForFinished(30000));
    EXPECT_EQ(poste.exitCode(), 0);
    EXPECT_EQ(rapport, QStringLiteral("Copie vers le serveur terminée :\nLabo : 3 ligne(s)\nPassage : 2 ligne(s)\n"
                                      "Visite : 2 ligne(s)\nProduit : 1 ligne(s)"));
    EXPECT_EQ(executer(connexion(), QStringLiteral("SELECT count(*) FROM \"Labo\" WHERE \"Labo\" = 'AUTRE POSTE'")),
              QStringList{"1"});
}

// The repair tool on a server store: the server's own index rebuild and clean-up, said
// so, and no file written in the data directory.
TEST_F(Serveur, ReparationParLeServeur)
{
    QString erreur;
    {
        auto s = nouveauMagasin();
        ASSERT_TRUE(s);
        s->ajouterVisite({0, QStringLiteral("DUPONT"), QStringLiteral("THÉRABEL"), QStringLiteral("05"),
                          QStringLiteral("03"), QStringLiteral("2014"), QString()});
    }
    ASSERT_TRUE(ecrireLignes(local_.filePath(kFichierServeur), {connexion()}));
    QStringList etapes;
    const auto r = reparerEtCompacterBase(local_.path(), [&](const QString& e) { etapes << e; });
    EXPECT_EQ(r.etat, ResultatReparation::Etat::Terminee) << r.message.toStdString();
    EXPECT_TRUE(r.surServeur);
    EXPECT_TRUE(r.message.endsWith(QStringLiteral("le serveur a reconstruit ses index (REINDEX) et nettoyé ses tables "
                                                  "(VACUUM).")))
        << r.message.toStdString();
    EXPECT_EQ(etapes, (QStringList{"Réparer", "Compacter"}));
    EXPECT_EQ(QDir(local_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{kFichierServeur});
    auto s = Store::ouvrirServeur(connexion(), &erreur);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->visitesLaboMedecin(QStringLiteral("thérabel"), QStringLiteral("dupont"))->size(), 1u);
}

// A database moved by an earlier version gets this version's functions at its next
// opening, and a workstation whose user may not replace them still opens it with those in
// place.
TEST_F(Serveur, UneBaseDUneVersionPrecedenteRecoitLesFonctionsDeCelleCi)
{
    QString erreur;
    {
        auto s = nouveauMagasin();
        ASSERT_TRUE(s);
        s->ajouterProduit({0, QStringLiteral("DUPONT"), QStringLiteral("THÉRABEL"), QStringLiteral("Zoé"),
                           QDate(2014, 3, 5), QStringLiteral("Doliprane\n")});
    }
    // What an earlier version left: another search, and no mark.
    const QString ancienne = QStringLiteral(
        "CREATE OR REPLACE FUNCTION calvora_contient(t text, m text) RETURNS boolean LANGUAGE sql IMMUTABLE "
        "AS $$ SELECT false $$");
    executer(connexion(), ancienne);
    executer(connexion(), QStringLiteral("COMMENT ON FUNCTION calvora_contient(text, text) IS NULL"));
    executer(connexion(), QStringLiteral("CREATE ROLE poste_b LOGIN"));
    executer(connexion(), QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO poste_b"));
    executer(connexion(), QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO poste_b"));

    // A user who does not own the functions: the database opens, as it is.
    const QString posteB = connexion() + QStringLiteral(" user=poste_b");
    {
        auto s = Store::ouvrirServeur(posteB, &erreur);
        ASSERT_TRUE(s) << erreur.toStdString();
        EXPECT_TRUE(s->chercherProduits(QStringLiteral("lipra"), QStringLiteral("DUPONT"))->empty());
    }
    // Its owner: replaced, marked, and the search is this version's.
    {
        auto s = Store::ouvrirServeur(connexion(), &erreur);
        ASSERT_TRUE(s) << erreur.toStdString();
        EXPECT_EQ(s->chercherProduits(QStringLiteral("lipra"), QStringLiteral("DUPONT"))->size(), 1u);
    }
    EXPECT_EQ(executer(connexion(), QStringLiteral("SELECT obj_description('calvora_contient(text,text)'::regprocedure, "
                                                   "'pg_proc')")),
              QStringList{QString::fromLatin1(kVersionObjets)});
    auto s = Store::ouvrirServeur(posteB, &erreur);
    ASSERT_TRUE(s) << erreur.toStdString();
    EXPECT_EQ(s->chercherProduits(QStringLiteral("lipra"), QStringLiteral("DUPONT"))->size(), 1u);
}

// A database the previous version opened last gets this version's objects from the first
// workstation started, while a session of another workstation (or a backup, pg_dump)
// is in the middle of a read of the visits: the other workstations' reads never queue
// behind the change (a lock the whole table waits for), which would freeze them.
TEST_F(Serveur, LaMiseAJourDesObjetsNeBloquePasLesLecturesDesAutresPostes)
{
    {
        auto s = nouveauMagasin();
        ASSERT_TRUE(s);
        ASSERT_GT(s->ajouterVisite({0, QStringLiteral("DUPONT"), QStringLiteral("ALPHA"), QStringLiteral("05"),
                                    QStringLiteral("03"), QStringLiteral("2014"), QString()}),
                  0);
    }
    // What the previous version left: its index of the year's visits, and its mark.
    executer(connexion(), QStringLiteral("CREATE INDEX \"Visite_An_Labo\" ON \"Visite\" (\"An\", \"Labo\", \"Mois\", \"Jour\")"));
    executer(connexion(), QStringLiteral("COMMENT ON FUNCTION calvora_contient(text, text) IS 'calvora-objets 6'"));
    const auto joindre = [&] {
        PGconn* c = PQconnectdb(connexion().toUtf8().constData());
        EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        return std::shared_ptr<PGconn>(c, PQfinish);
    };
    const auto lire = [](PGconn* c, const char* sql) {
        PGresult* r = PQexec(c, sql);
        const QString v = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return v;
    };
    // The other workstation's read, under way.
    const auto lecteur = joindre();
    ASSERT_EQ(lire(lecteur.get(), "BEGIN"), QString());
    ASSERT_EQ(lire(lecteur.get(), "SELECT count(*) FROM \"Visite\""), QStringLiteral("1"));
    // A workstation of this version starts and books.
    QProcess poste;
    poste.start(QStringLiteral(CALVORA_LABOS), {connexion(), QStringLiteral("ajouter"), QStringLiteral("BÊTA")});
    ASSERT_TRUE(poste.waitForStarted());
    const auto observateur = joindre();
    bool bloque = false;
    while (!bloque && !poste.waitForFinished(50))
        bloque = lire(observateur.get(), "SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = "
                                         "'\"Visite\"'::regclass") != QStringLiteral("0");
    EXPECT_FALSE(bloque) << "une lecture de la table des visites attend derrière la mise à jour";
    lire(lecteur.get(), "COMMIT");
    ASSERT_TRUE(poste.state() == QProcess::NotRunning || poste.waitForFinished(30000));
    EXPECT_EQ(poste.readAllStandardOutput().trimmed(), QByteArray("0")) << poste.readAllStandardError().toStdString();
    // The earlier version's index goes at a start that finds no read under way; a
    // database a later version marked keeps its mark (and its objects).
    const QString marque = QStringLiteral("SELECT obj_description('calvora_contient(text,text)'::regprocedure, 'pg_proc')");
    QString erreur;
    ASSERT_TRUE(Store::ouvrirServeur(connexion(), &erreur)) << erreur.toStdString();
    EXPECT_EQ(executer(connexion(), QStringLiteral("SELECT to_regclass('\"Visite_An_Labo\"') IS NULL")), QStringList{"t"});
    EXPECT_EQ(executer(connexion(), marque), QStringList{QString::fromLatin1(kVersionObjets)});
    executer(connexion(), QStringLiteral("COMMENT ON FUNCTION calvora_contient(text, text) IS 'calvora-objets 99'"));
    ASSERT_TRUE(Store::ouvrirServeur(connexion(), &erreur)) << erreur.toStdString();
    EXPECT_EQ(executer(connexion(), marque), QStringList{"calvora-objets 99"});
}

// Another workstation in the middle of a booking: a booking here waits for it, the wait
// is signalled after about a second as on a store file, and at the limit the command
// fails with what to do; once the other is done, it goes through without a wait.
TEST_F(Serveur, UneAttenteQuiDureEstSignaleeCommeSurUnFichier)
{
    QString erreur;
    ASSERT_TRUE(creerSurServeur(connexion(), &erreur)) << erreur.toStdString();
    // The same after the first start of a version that drops an earlier version's index
    // (with a short wait of its own): the session's wait is put back after it.
    for (const bool indexAnterieur : {false, true}) {
        SCOPED_TRACE(indexAnterieur ? "après l'ouverture qui enlève un index d'une version précédente"
                                    : "ouverture ordinaire");
        if (indexAnterieur) {
            executer(connexion(),
                     QStringLiteral("CREATE INDEX \"Visite_An_Labo\" ON \"Visite\" (\"An\", \"Labo\", \"Mois\", \"Jour\")"));
            executer(connexion(), QStringLiteral("COMMENT ON FUNCTION calvora_contient(text, text) IS 'calvora-objets 6'"));
        }
        Store::reglerAttenteMaximale(2500);
        auto s = Store::ouvrirServeur(connexion(), &erreur);
        Store::reglerAttenteMaximale(10000);
        ASSERT_TRUE(s) << erreur.toStdString();
        if (indexAnterieur) {
            ASSERT_EQ(executer(connexion(), QStringLiteral("SELECT to_regclass('\"Visite_An_Labo\"') IS NULL")),
                      QStringList{"t"});
        }
        std::vector<bool> attentes;
        Store::surAttenteLongue([&](bool a) { attentes.push_back(a); });
        QProcess poste;
        poste.start(QStringLiteral(CALVORA_INTERROMPRE), {QStringLiteral("verrouiller"), connexion()});
        ASSERT_TRUE(poste.waitForStarted());
        while (!poste.readAllStandardOutput().contains("pret") && poste.state() == QProcess::Running)
            poste.waitForReadyRead(5000);
        ASSERT_EQ(poste.state(), QProcess::Running);

        const LigneVisite v{0, QStringLiteral("DUPONT"), QStringLiteral("THÉRABEL"),
                            indexAnterieur ? QStringLiteral("06") : QStringLiteral("05"), QStringLiteral("03"),
                            QStringLiteral("2014"), QString()};
        QElapsedTimer t;
        t.start();
        const auto tous = [](int, const QString&) { return true; };
        EXPECT_EQ(s->reserverVisite(v, tous).etat, Store::Reservation::Etat::Erreur);
        EXPECT_GE(t.elapsed(), 2000);
        EXPECT_EQ(attentes, (std::vector<bool>{true, false}));
        EXPECT_TRUE(expliquerErreur(s->derniereErreur(), connexion()).contains(QStringLiteral("autre poste")))
            << expliquerErreur(s->derniereErreur(), connexion()).toStdString();

        poste.kill();
        poste.waitForFinished();
        attentes.clear();
        EXPECT_EQ(s->reserverVisite(v, tous).etat, Store::Reservation::Etat::Enregistree)
            << s->derniereErreur().toStdString();
        EXPECT_TRUE(attentes.empty());
        EXPECT_EQ(s->visitesLaboMedecin(QStringLiteral("THÉRABEL"), QStringLiteral("DUPONT"))->size(),
                  indexAnterieur ? 2u : 1u);
        Store::surAttenteLongue({});
    }
}

// A server database in a single-byte encoding cannot compare names as the practice does
// (ICU folds nothing right there): neither the copy nor the start uses it, and both say
// how to make one that works.
TEST_F(Serveur, UneBaseQuiNEstPasEnUtf8EstRefusee)
{
    executer(connexion(QStringLiteral("postgres")),
             QStringLiteral("CREATE DATABASE essai_win1252 ENCODING 'WIN1252' LC_COLLATE 'C' LC_CTYPE 'C' "
                            "TEMPLATE template0"));
    const QString ailleurs = connexion(QStringLiteral("essai_win1252"));
    QString rapport, erreur;
    EXPECT_FALSE(copierVersServeur(magasin(local_), ailleurs, &rapport, &erreur));
    const QString attendu = QStringLiteral("La base essai_win1252 du serveur est encodée en WIN1252 : Calvora a besoin "
                                           "d'une base en UTF8");
    EXPECT_TRUE(erreur.startsWith(attendu)) << erreur.toStdString();
    EXPECT_TRUE(erreur.contains(QStringLiteral("createdb -E UTF8 -T template0 essai_win1252")));
    EXPECT_TRUE(executer(ailleurs, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                  "table_schema = 'public'"))
                    .isEmpty());
    erreur.clear();
    EXPECT_FALSE(Store::ouvrirServeur(ailleurs, &erreur));
    EXPECT_TRUE(erreur.startsWith(attendu)) << erreur.toStdString();
}

// A server that takes the connection and never answers (a stuck host, or packets a
// firewall drops): the start gives up within the longest wait and says so, instead of
// holding the window without a word.
TEST(ServeurMuet, LeDemarrageNAttendPasSansFin)
{
    const int muet = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(muet, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof adresse;
    ASSERT_EQ(::bind(muet, reinterpret_cast<sockaddr*>(&adresse), taille), 0);
    ASSERT_EQ(::listen(muet, 4), 0);
    ASSERT_EQ(::getsockname(muet, reinterpret_cast<sockaddr*>(&adresse), &taille), 0);

    Store::reglerAttenteMaximale(2000);
    QElapsedTimer t;
    t.start();
    QString erreur;
    const auto s = Store::ouvrirServeur(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=cabinet user=secretariat").arg(ntohs(adresse.sin_port)), &erreur);
    const qint64 duree = t.elapsed();
    Store::reglerAttenteMaximale(10000);
    ::close(muet);
    EXPECT_FALSE(s);
    EXPECT_LT(duree, 30000);
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Le serveur de base de données n'a pas pu être joint")))
        << erreur.toStdString();
}
