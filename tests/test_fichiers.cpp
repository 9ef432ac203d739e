#include "DisquePlein.h"
#include "ImpressionQt.h"
#include "common/FichierTexte.h"
#include "doctors/Absences.h"
#include "doctors/Medecins.h"
#include "doctors/Plafonds.h"
#include "labs/FicheLabo.h"
#include "regles/Passages.h"
#include "regles/Telephone.h"
#include "store/Preferences.h"
#include "store/RepertoireDonnees.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <variant>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace calvora;

namespace {
QByteArray lireOctets(const QString& chemin)
{
    QFile f(chemin);
    // A file that cannot be opened yields a fixed marker instead of empty bytes, so it never
    // matches an expected empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}
void ecrireOctets(const QString& chemin, const QByteArray& o)
{
    QFile f(chemin);
    // An ASSERT in a void helper only leaves the helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(o);
}
} // namespace

TEST(FichierTexte, Windows1252AvecCRLF)
{
    QTemporaryDir d;
    const QString c = d.filePath("a.txt");
    // The third, empty string becomes a final empty line, so the file ends with two CRLF pairs.
    ASSERT_TRUE(ecrireLignes(c, {QStringLiteral("Cœur é"), QStringLiteral("5 €"), QString()}));
    EXPECT_EQ(lireOctets(c), QByteArray("C\x9c" "ur \xe9\r\n5 \x80\r\n\r\n"));
    // Reading back gives the same three strings, trailing empty line included.
    EXPECT_EQ(*lireLignes(c), (QStringList{QStringLiteral("Cœur é"), QStringLiteral("5 €"), QString()}));
}

TEST(FichierTexte, LectureToleranteEtAjout)
{
    QTemporaryDir d;
    const QString c = d.filePath("m.ini");
    // For lireLignes a missing file is a failure, unlike lireLignesSiPresent further down.
    EXPECT_FALSE(lireLignes(c).ok());
    // The input mixes LF, CRLF and a final line with no line end; all three read as plain lines.
    ecrireOctets(c, "UN\nDEUX\r\nTROIS");
    EXPECT_EQ(*lireLignes(c), (QStringList{"UN", "DEUX", "TROIS"}));
    // The last line without its line end keeps its own line.
    ASSERT_TRUE(ajouterLigne(c, QStringLiteral("QUATRE")));
    EXPECT_EQ(lireOctets(c), QByteArray("UN\nDEUX\r\nTROIS\r\nQUATRE\r\n"));
    // Appending to a file that does not exist creates it.
    ASSERT_TRUE(ajouterLigne(d.filePath("neuf.ini"), QStringLiteral("Évelyne")));
    EXPECT_EQ(lireOctets(d.filePath("neuf.ini")), QByteArray("\xc9velyne\r\n"));
    ecrireOctets(c, "");
    // An empty file reads successfully as no lines.
    EXPECT_TRUE(lireLignes(c)->isEmpty());
}

TEST(FichierTexte, DisquePleinLaisseLAncienFichier)
{
    QTemporaryDir d;
    const QString c = d.filePath("Medecin.ini");
    ASSERT_TRUE(ecrireLignes(c, {"DUPONT"}));
    QString erreur;
    bool ecrit, ajoute;
    {
        // pose() must succeed first, or the test would be checking nothing. The inner block ends
        // plein before the file is checked.
        const essai::DisquePlein plein(64);
        ASSERT_TRUE(plein.pose());
        // Twenty lines of 21 characters plus CRLF come to 460 bytes.
        ecrit = ecrireLignes(c, QStringList(20, QStringLiteral("UNE LIGNE TROP LONGUE")), &erreur);
        ajoute = ajouterLigne(c, QString(100, QLatin1Char('X')));
    }
    EXPECT_FALSE(ecrit);
    // Seen at the write itself, and said with the file's name.
    EXPECT_TRUE(erreur.contains(c + QStringLiteral(" n'a pas pu être écrit en entier"))) << erreur.toStdString();
    EXPECT_FALSE(ajoute);
    // The old content is byte for byte the same, and no scratch file is left next to it.
    EXPECT_EQ(lireOctets(c), QByteArray("DUPONT\r\n"));
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files), QStringList{"Medecin.ini"});
}

TEST(FichierTexte, CaracteresHorsDeLaPageDeCodeRefuses)
{
    QTemporaryDir d;
    const QString c = d.filePath("Medecin.ini");
    ASSERT_TRUE(ecrireLignes(c, {"DUPONT"}));
    QString erreur;
    // Both append and rewrite refuse text their code page cannot hold. The error quotes the
    // offending text and the file stays as it was.
    EXPECT_FALSE(ajouterLigne(c, QStringLiteral("Łukasz"), &erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("Łukasz")));
    EXPECT_FALSE(ecrireLignes(c, {"A", QStringLiteral("日本")}));
    EXPECT_EQ(lireOctets(c), QByteArray("DUPONT\r\n"));
}

// A rewrite through a named scratch file whose last step (the rename) fails leaves the
// file as it was and no scratch file behind.
TEST(FichierTexte, RenommageRefuseNeLaissePasDeBrouillon)
{
    QTemporaryDir d;
    // A non-empty folder where the file should be: renaming a file over it fails.
    ASSERT_TRUE(QDir(d.path()).mkpath("Medoc.txt/dedans"));
    QString erreur;
    EXPECT_FALSE(remplacerParTemporaire(d.filePath("Medoc.txt"), d.filePath("Medoc_tmp.txt"), {"A"}, &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    // Only the folder remains, so the scratch file was removed after the failed rename.
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files), QStringList{});
    EXPECT_TRUE(QFileInfo(d.filePath("Medoc.txt/dedans")).isDir());
}

TEST(FichierTexte, EchecDEcritureDansUnDossierAbsent)
{
    QTemporaryDir d;
    QString erreur;
    EXPECT_FALSE(ecrireLignes(d.filePath("absent/Vs.ini"), {"x"}, &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    // The failed write does not create the missing folder.
    EXPECT_FALSE(QFile::exists(d.filePath("absent")));
}

TEST(Preferences, LectureDeLaLigne)
{
    // The line holds four comma-separated integers, with defaults 100,0,0,0, and spaces around
    // values are ignored. Reading stops at the first bad value: earlier values are kept and later
    // ones take their defaults. A fifth value is ignored.
    const struct { const char* ligne; const char* attendu; } cas[] = {
        {"100,0,0,0", "100,0,0,0"}, {"3,1,1,1", "3,1,1,1"}, {"3, 1 ,0,1", "3,1,0,1"},
        {"3,1", "3,1,0,0"},          // short line: the rest keeps the defaults
        {"3,x,1,1", "3,0,0,0"},      // the first bad value stops the reading
        {"256,1,1,1", "100,0,0,0"},  // out of range
        {"-1,1,1,1", "100,0,0,0"},
        {"", "100,0,0,0"}, {"n'importe quoi", "100,0,0,0"}, {"2,0,1,0,9", "2,0,1,0"}};
    for (const auto& c : cas) {
        Preferences p;
        p.lire(QString::fromUtf8(c.ligne));
        EXPECT_EQ(p.ligne(), QString::fromUtf8(c.attendu)) << c.ligne;
    }
}

TEST(Preferences, FichierCreeEtRelu)
{
    QTemporaryDir d;
    Preferences p;
    // A missing Vs.ini is no error: it is created with the default line.
    EXPECT_TRUE(chargerPreferences(d.path(), p).isEmpty());
    EXPECT_EQ(lireOctets(d.filePath("Vs.ini")), QByteArray("100,0,0,0\r\n"));
    p.optionProduits = 1;
    ASSERT_TRUE(enregistrerPreferences(d.path(), p));
    EXPECT_EQ(lireOctets(d.filePath("Vs.ini")), QByteArray("100,0,1,0\r\n"));
    Preferences relu;
    EXPECT_TRUE(chargerPreferences(d.path(), relu).isEmpty());
    EXPECT_EQ(relu.optionProduits, 1);
    // Content that cannot be read as a line falls back to the defaults, with no error.
    ecrireOctets(d.filePath("Vs.ini"), "\xff\xfe garbage");
    Preferences abime;
    EXPECT_TRUE(chargerPreferences(d.path(), abime).isEmpty());
    EXPECT_EQ(abime.ligne(), QStringLiteral("100,0,0,0"));
    // A file there that cannot be read is not a missing one: said, and not rewritten.
    ASSERT_TRUE(QFile::remove(d.filePath("Vs.ini")));
    ASSERT_TRUE(QDir(d.path()).mkdir("Vs.ini"));
    Preferences illisible;
    illisible.optionHeure = 1;
    const QString erreur = chargerPreferences(d.path(), illisible);
    EXPECT_TRUE(erreur.contains(QStringLiteral("Vs.ini"))) << erreur.toStdString();
    // On that failure, values already in the object are left untouched.
    EXPECT_EQ(illisible.optionHeure, 1);
    EXPECT_TRUE(QFileInfo(d.filePath("Vs.ini")).isDir());
}

TEST(RepertoireDonnees, CheminLuSansBlancs)
{
    QTemporaryDir d;
    ecrireOctets(d.filePath("CheminBase.cfg"), "/srv/calvora   \r\n");
    // Trailing spaces and the CRLF are stripped from the path read from CheminBase.cfg.
    EXPECT_EQ(resoudreRepertoireDonnees(d.path()), QStringLiteral("/srv/calvora"));
}

TEST(RepertoireDonnees, DiagnosticDuRepertoire)
{
    QTemporaryDir d;
    // The diagnostic is empty only when the folder exists and holds Quarvel.mdb. Otherwise it
    // names what is missing, and an empty path is an error too.
    EXPECT_TRUE(verifierRepertoireDonnees(d.filePath("absent")).contains(d.filePath("absent")));
    EXPECT_TRUE(verifierRepertoireDonnees(d.path()).contains(QStringLiteral("Quarvel.mdb")));
    EXPECT_FALSE(verifierRepertoireDonnees(QString()).isEmpty());
    ecrireOctets(d.filePath("Quarvel.mdb"), "x");
    EXPECT_TRUE(verifierRepertoireDonnees(d.path()).isEmpty());
}

// A file that exists but cannot be read is a failure naming it, never no line, whatever
// stops the reading: a folder in its place (open refused), or a link to a file that
// opens but whose reading fails. A line is not added to it either: the rewrite would
// leave that line alone in it.
TEST(FichierTexte, FichierIllisibleEstUnEchecJamaisUnFichierVide)
{
    const struct {
        const char* cas;
        std::function<bool(const QString&)> rendreIllisible;
    } cas[] = {
        {"dossier", [](const QString& c) { return QDir().mkdir(c); }},
        {"lecture refusée", [](const QString& c) { return QFile::link(QStringLiteral("/proc/self/mem"), c); }},
    };
    for (const auto& x : cas) {
        SCOPED_TRACE(x.cas);
        QTemporaryDir d;
        const QString c = d.filePath("Medoc.txt");
        ASSERT_TRUE(x.rendreIllisible(c));
        // The expected message gives the path with native separators.
        const QString attendu = QStringLiteral("Le fichier %1 n'a pas pu être lu :\n").arg(QDir::toNativeSeparators(c));
        // Both readers must fail the same way; they differ only on a file that does not exist.
        for (const auto& lu : {lireLignes(c), lireLignesSiPresent(c)}) {
            ASSERT_FALSE(lu.ok());
            EXPECT_TRUE(lu.erreur().startsWith(attendu)) << lu.erreur().toStdString();
            EXPECT_TRUE(lu.erreur().endsWith(QStringLiteral("\n\nRien n'a été modifié. Vérifiez les droits sur le dossier "
                                                            "des données, puis recommencez.")))
                << lu.erreur().toStdString();
            // Dereferencing a failed result throws std::bad_variant_access, so no empty line list
            // can be read from it by mistake.
            EXPECT_THROW((void)*lu, std::bad_variant_access);
        }
        // Snapshot taken before the append, to show afterwards that the folder or the link was not
        // replaced.
        const QFileInfo avant(c);
        QString erreur;
        EXPECT_FALSE(ajouterLigne(c, QStringLiteral("Zorbex"), &erreur));
        EXPECT_FALSE(erreur.isEmpty());
        EXPECT_EQ(QFileInfo(c).isDir(), avant.isDir());
        EXPECT_EQ(QFileInfo(c).symLinkTarget(), avant.symLinkTarget());
        // QDir::System makes the link count as an entry. The folder case leaves no file entries
        // and the link case leaves only the link.
        EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size(), avant.isDir() ? 0 : 1);
    }
    // No file at all is no line for the reader of a file that may not exist yet.
    QTemporaryDir d;
    const auto absent = lireLignesSiPresent(d.filePath("Medoc.txt"));
    ASSERT_TRUE(absent.ok());
    EXPECT_TRUE(absent->isEmpty());
}

TEST(Medecins, RetraitIgnoreLaCasseEtPasseParLeFichierTemporaire)
{
    QTemporaryDir d;
    // Names are appended exactly as typed, in any case.
    ASSERT_TRUE(ajouterMedecinFichier(d.path(), "Dupont"));
    ASSERT_TRUE(ajouterMedecinFichier(d.path(), "Martin"));
    ASSERT_TRUE(ajouterMedecinFichier(d.path(), "DUPONT"));
    EXPECT_EQ(lireOctets(d.filePath("Medecin.ini")), QByteArray("Dupont\r\nMartin\r\nDUPONT\r\n"));
    // Removal drops every line equal to the name when case is ignored, so both Dupont and DUPONT
    // go.
    ASSERT_TRUE(retirerMedecinFichier(d.path(), "dupont"));
    EXPECT_EQ(lireOctets(d.filePath("Medecin.ini")), QByteArray("Martin\r\n"));
    // The scratch file used for the rewrite is gone afterwards.
    EXPECT_FALSE(QFile::exists(d.filePath("TmpLabo.ini")));
    // A folder with no doctors file reads successfully as an empty list.
    EXPECT_TRUE(lireMedecins(d.filePath("ailleurs"))->isEmpty());
    // The stored line is the name in capitals, accents kept, after two spaces.
    EXPECT_EQ(ligneMedecin(QStringLiteral("Hélène")), QStringLiteral("  HÉLÈNE"));
}

TEST(Telephone, Formats)
{
    // Only digits are kept, grouped in pairs from the right, so an odd count leaves one digit in
    // front. For example, "+33 1 23 45 67 89" becomes eleven digits, giving "3 31 23 45 67 89".
    const struct { const char* saisie; const char* attendu; } cas[] = {
        {"01.23.45.67.89", "01 23 45 67 89"}, {"0123456789", "01 23 45 67 89"},
        {"+33 1 23 45 67 89", "3 31 23 45 67 89"}, {"123456789", "1 23 45 67 89"},
        {"7", "7"}, {"", ""}, {"abc", ""}, {" 01-23 / 45 ", "01 23 45"}};
    for (const auto& c : cas)
        EXPECT_EQ(formaterTelephone(QString::fromUtf8(c.saisie)), QString::fromUtf8(c.attendu)) << c.saisie;
}

TEST(Telephone, AdresseCourriel)
{
    EXPECT_TRUE(estAdresseCourriel(QStringLiteral("a@b.fr")));
    EXPECT_FALSE(estAdresseCourriel(QStringLiteral("contact")));
    EXPECT_FALSE(estAdresseCourriel(QString()));
}

TEST(Passages, SaisieEtLectureDeLAllocation)
{
    // What the allowance box accepts (nullptr: refused and asked again), and how the day
    // rule and the save read a stored text: both through the same number.
    const struct { const char* texte; const char* stocke; int lu; } cas[] = {
        {"7", "7", 7},          {" 7 ", "7", 7},        {"", "0", 0},          {"   ", "0", 0},
        {"0", "0", 0},          {"00", "0", 0},         {" 0", "0", 0},        {"007", "7", 7},
        {"32767", "32767", 32767}, {"32768", nullptr, 0}, {"-3", nullptr, 0},  {"+3", nullptr, 0},
        {"abc", nullptr, 0},    {"1e3", nullptr, 0},    {"3.5", nullptr, 0},   {"٣", nullptr, 0},
        {"999999999999999999999999999999999999999999999999999999999999", nullptr, 0}};
    for (const auto& c : cas) {
        const QString t = QString::fromUtf8(c.texte);
        const auto s = passageSaisi(t);
        if (c.stocke) {
            ASSERT_TRUE(s.has_value()) << c.texte;
            EXPECT_EQ(*s, QString::fromUtf8(c.stocke)) << c.texte;
        } else {
            EXPECT_FALSE(s.has_value()) << c.texte;
        }
        // nombrePassages reads the raw text and gives 0 for anything the box would refuse.
        EXPECT_EQ(nombrePassages(t), c.lu) << c.texte;
    }
}

TEST(Plafonds, FigureSaisie)
{
    // Spaces inside the figure are dropped and trailing text is ignored. A sign is allowed, and
    // text with no digits reads as 0. A half rounds to the even neighbour: 2.5 gives 2 and 3.5
    // gives 4. Reading stops at a second dot, so "12.5.3" is 12.5 and rounds to 12.
    const struct { const char* saisie; int figure; } cas[] = {
        {"3", 3}, {"3 VM", 3}, {"abc", 0}, {"2.5", 2}, {"3.5", 4}, {"1 2", 12}, {"-4", -4}, {"+7", 7},
        {"0.4", 0}, {"12.5.3", 12}, {"32767", 32767}, {"-32768", -32768}};
    for (const auto& c : cas) {
        const auto f = figureSaisie(QString::fromUtf8(c.saisie));
        ASSERT_TRUE(f.has_value()) << c.saisie;
        EXPECT_EQ(*f, c.figure) << c.saisie;
    }
    // Values outside -32768..32767 are refused rather than clipped.
    EXPECT_FALSE(figureSaisie(QStringLiteral("40000")).has_value());
    EXPECT_FALSE(figureSaisie(QStringLiteral("-32769")).has_value());
}

TEST(Absences, DatesSaisiesEtOrdreDuCalendrier)
{
    EXPECT_EQ(lireDateSaisie("05/03/2014"), QDate(2014, 3, 5));
    EXPECT_EQ(lireDateSaisie("5/3/2014"), QDate(2014, 3, 5));
    // An impossible day or an ISO-style date gives an empty result instead of a shifted date.
    EXPECT_FALSE(lireDateSaisie("31/02/2014"));
    EXPECT_FALSE(lireDateSaisie("2014-03-05"));
    EXPECT_FALSE(lireDateSaisie(""));
    // The order is by date, not by text, so 20/12/2014 comes before 05/01/2015. Duplicates stay,
    // and every line is padded with three spaces.
    EXPECT_EQ(lignesAbsences({"05/01/2015", "20/12/2014", "05/01/2015", "01/03/2014"}),
              (QStringList{"   01/03/2014", "   20/12/2014", "   05/01/2015", "   05/01/2015"}));
    EXPECT_EQ(libelleAbsences(3), QStringLiteral("3 jour(s) d'absence"));
}

// Every failure reaches the user as a French sentence saying what to do; the engine's
// English is kept only as a detail.
TEST(Erreurs, PhrasesFrancaises)
{
    QTemporaryDir d;
    const QString base = d.filePath("Quarvel.mdb");
    const struct {
        const char* detail;
        QString fichier;
        const char* phrase;
    } cas[] = {
        {"file is not a database", base, "n'est pas une base de données"},
        {"attempt to write a readonly database", base, "La base de données est en lecture seule"},
        {"attempt to write a readonly database", "/proc/sys/Quarvel.mdb", "Le dossier des données /proc/sys est en lecture seule"},
        {"unable to open database file", "/proc/sys/Quarvel.mdb", "est en lecture seule"},
        {"database disk image is malformed", base, "Réparer et compacter la base de données"},
        {"unable to open database file", base, "ne peut pas être ouvert"},
        {"File name too long", base, "trop long"},
        {"Failure to write block", base, "Le disque est plein"},
        {"File too large", base, "Le disque est plein"},
        {"Cannot create /x/Quarvel.mdb.copie for output", base, "ne peut pas être ouvert"},
        {"database is locked", base, "occupée par un autre poste"},
        {"disk I/O error", base, "n'a pas pu être lu ou écrit"},
    };
    for (const auto& c : cas) {
        const QString e = expliquerErreur(QString::fromUtf8(c.detail), c.fichier);
        EXPECT_TRUE(e.startsWith(QString::fromUtf8(c.phrase)) || e.contains(QString::fromUtf8(c.phrase)))
            << c.detail << " -> " << e.toStdString();
        // Every translated sentence ends with the engine's original text as a detail.
        EXPECT_TRUE(e.endsWith(QStringLiteral("(détail : %1)").arg(QString::fromUtf8(c.detail)))) << e.toStdString();
    }
    // The program's own sentences pass unchanged.
    EXPECT_EQ(expliquerErreur(QStringLiteral("le fichier est introuvable"), base), QStringLiteral("le fichier est introuvable"));
    // Empty in, empty out.
    EXPECT_EQ(expliquerErreur(QString(), base), QString());

    // Real failures, through the routines that meet them.
    QFile f(base);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of one letter carry no database header, so opening is refused with the file
    // named.
    f.write(QByteArray(4096, 'x'));
    f.close();
    QString erreur;
    EXPECT_FALSE(Store::ouvrir(base, &erreur));
    EXPECT_TRUE(erreur.contains(base + QStringLiteral(" n'est ni une base de Calvora"))) << erreur.toStdString();
    EXPECT_FALSE(ecrireLignes(d.filePath("absent/Vs.ini"), {"x"}, &erreur));
    // A failed file write also carries the detail suffix.
    EXPECT_TRUE(erreur.contains(QStringLiteral("(détail :"))) << erreur.toStdString();
}

// New files are for the practice's accounts only: the owner, and the group when the
// data folder is shared by its group; never every local user.
TEST(Fichiers, DroitsDesFichiersCrees)
{
    // The umask is fixed to a known value for the test and restored at the end.
    const mode_t avant = ::umask(022);
    // A plain 0755 folder gives owner-only files, 0600. A setgid 02770 folder, shared by its
    // group, gives 0660.
    for (const auto& [dossier, attendu] : {std::pair{0755u, 0600u}, std::pair{02770u, 0660u}}) {
        QTemporaryDir d;
        ASSERT_EQ(::chmod(QFile::encodeName(d.path()).constData(), dossier), 0);
        // The creation mask is derived from the data folder's mode before any file is made, and it
        // covers both the text file and the database.
        reglerMasqueDeCreation(d.path());
        ASSERT_TRUE(ecrireLignes(d.filePath("Medecin.ini"), {"DUPONT"}));
        ASSERT_TRUE(Store::creer(d.filePath("Quarvel.mdb")));
        for (const char* nom : {"Medecin.ini", "Quarvel.mdb"}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(d.filePath(nom)).constData(), &st), 0);
            // Masking with 0777 keeps only the permission bits, dropping the file type.
            EXPECT_EQ(st.st_mode & 0777, attendu) << nom << " in a folder " << std::oct << dossier;
        }
    }
    ::umask(avant);
}

// Durability: a commit is on the disk before it is reported, in rollback-journal mode
// (the one a network share supports).
TEST(Fichiers, BaseEcriteDurablement)
{
    QTemporaryDir d;
    ASSERT_TRUE(Store::creer(d.filePath("Quarvel.mdb")));
    sqlite3* db = connecter(d.filePath("Quarvel.mdb"), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db);
    // Reads the first column of the first row as text, or gives an empty string when no row comes
    // back.
    const auto valeur = [&](const char* pragma) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, pragma, -1, &st, nullptr);
        const QString v = sqlite3_step(st) == SQLITE_ROW
            ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
            : QString();
        sqlite3_finalize(st);
        return v;
    };
    EXPECT_EQ(valeur("PRAGMA synchronous"), QStringLiteral("3")); // EXTRA: the journal's deletion too
    EXPECT_EQ(valeur("PRAGMA journal_mode"), QStringLiteral("delete"));
    sqlite3_close(db);
}

namespace {

// The packages scripts/paquets.sh asks apt-get for on a machine that has none of them
// (dpkg-query and apt-get stand-ins on the PATH record the request).
QStringList paquetsDemandes(const QStringList& arguments)
{
    QTemporaryDir d;
    const auto outil = [&](const QString& nom, const QByteArray& corps) {
        QFile f(d.filePath(nom));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + corps);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // dpkg-query always fails, so every package looks missing. sudo just runs its arguments.
    outil(QStringLiteral("dpkg-query"), "exit 1\n");
    outil(QStringLiteral("sudo"), "exec \"$@\"\n");
    // apt-get update is skipped. Any other call appends its arguments to the demandes file, which
    // then holds only the install requests.
    outil(QStringLiteral("apt-get"), "[ \"$1\" = update ] || echo \"$@\" >> \"" + QFile::encodeName(d.filePath("demandes")) + "\"\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The temporary folder comes first on PATH so these scripts answer instead of the system
    // tools. /usr/bin and /bin stay on PATH for bash and the basic commands.
    env.insert(QStringLiteral("PATH"), d.path() + QStringLiteral(":/usr/bin:/bin"));
    p.setProcessEnvironment(env);
    // The script is found next to the README whose path is compiled in as CALVORA_README.
    const QString script = QFileInfo(QStringLiteral(CALVORA_README)).absolutePath() + QStringLiteral("/scripts/paquets.sh");
    p.start(QStringLiteral("bash"), QStringList{script} + arguments);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile demandes(d.filePath("demandes"));
    EXPECT_TRUE(demandes.open(QIODevice::ReadOnly));
    // Splitting on whitespace also yields words like "install" and any flags. The callers only
    // check membership, so those extra words do no harm.
    return QString::fromUtf8(demandes.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace

// The command that starts the program installs what it needs to build and run, not the
// test servers, the display or the keyring; the test command installs those too.
TEST(Installation, LeProgrammeSeulNInstallePasCeQueDemandentLesTests)
{
    const QStringList programme = paquetsDemandes({});
    const QStringList essais = paquetsDemandes({QStringLiteral("--tests")});
    // Build and runtime packages must be requested by both commands.
    for (const char* p : {"qt6-base-dev", "libsqlite3-dev", "mdbtools-dev", "libpq-dev", "qtkeychain-qt6-dev"}) {
        EXPECT_TRUE(programme.contains(QLatin1String(p))) << p;
        EXPECT_TRUE(essais.contains(QLatin1String(p))) << p;
    }
    // Packages needed only by the tests must appear only when --tests is passed.
    for (const char* p : {"postgresql", "radicale", "gnome-keyring", "libsecret-tools", "dbus-daemon", "xvfb",
                          "metacity", "libgtest-dev"}) {
        EXPECT_FALSE(programme.contains(QLatin1String(p))) << p;
        EXPECT_TRUE(essais.contains(QLatin1String(p))) << p;
    }
}
