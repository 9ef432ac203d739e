// Genuine Jet files, written by other software: the reader gives back exactly what was
// written, and the imports take them through to working stores.
#include "store/LecteurJet.h"
#include "JetAbimes.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

using namespace calvora;

namespace {

QString donnee(const char* nom)
{
    return QStringLiteral(CALVORA_DONNEES_JET "/") + QString::fromUtf8(nom);
}

// A value as the file listing the written rows gives it.
QString commeAttendu(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("\\N");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    QString t = v.toString();
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return t;
}

// expected.tsv: per file and table, each row's values in order.
std::map<QString, QStringList> lignesAttendues()
{
    std::map<QString, QStringList> r;
    QFile f(donnee("expected.tsv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& l : f.readAll().split('\n')) {
        if (l.isEmpty())
            continue;
        const QString s = QString::fromUtf8(l);
        const int a = s.indexOf(QLatin1Char('\t')), b = s.indexOf(QLatin1Char('\t'), a + 1);
        r[s.left(b)] << s.mid(b + 1);
    }
    return r;
}

// A copy of a genuine file in d, changed by modifier (bytes replaced in place).
QString copieModifiee(const QTemporaryDir& d, const char* source, const std::function<void(QByteArray&)>& modifier)
{
    QFile f(donnee(source));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray octets = f.readAll();
    modifier(octets);
    const QString copie = d.filePath(QStringLiteral("copie-") + QString::fromUtf8(source));
    QFile c(copie);
    EXPECT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(octets);
    return copie;
}

// The same bytes once in the file, replaced by as many others.
void remplacerUneFois(QByteArray& octets, const QByteArray& avant, const QByteArray& apres)
{
    ASSERT_EQ(avant.size(), apres.size());
    const qsizetype i = octets.indexOf(avant);
    ASSERT_GE(i, 0) << avant.constData();
    ASSERT_EQ(octets.indexOf(avant, i + 1), -1) << avant.constData();
    octets.replace(i, avant.size(), apres);
}

} // namespace

TEST(LecteurJet, Jet4ExactementCommeEcrit)
{
    const auto attendu = lignesAttendues();
    // An Access 2007 file (ACE) is a Jet 4 file under another engine's name and version
    // number: the genuine Quarvel.mdb given that header (no program that writes ACE
    // files runs on this system) reads as what was written.
    QTemporaryDir d;
    const QString ace = copieModifiee(d, "Quarvel.mdb", [](QByteArray& o) {
        remplacerUneFois(o, QByteArrayLiteral("Standard Jet DB"), QByteArrayLiteral("Standard ACE DB"));
        ASSERT_EQ(o[0x14], 1);
        o[0x14] = 2; // Access 2007
    });
    const struct {
        const char* fichier; // as expected.tsv names it
        QString chemin;
    } cas[] = {{"Ostrel.mdb", donnee("Ostrel.mdb")}, {"Quarvel.mdb", donnee("Quarvel.mdb")}, {"Quarvel.mdb", ace}};
    for (const auto& [fichier, chemin] : cas) {
        SCOPED_TRACE(chemin.toStdString());
        EXPECT_EQ(formatBase(chemin), FormatBase::Jet);
        QString erreur;
        auto l = LecteurJet::ouvrir(chemin, &erreur);
        ASSERT_TRUE(l) << erreur.toStdString();
        EXPECT_EQ(l->version(), 4);
        const bool actuel = QByteArray(fichier) == "Quarvel.mdb";
        QStringList tables = l->tables();
        tables.sort();
        EXPECT_EQ(tables, actuel ? (QStringList{"Labo", "Passage", "Produit", "Visite"})
                                 : (QStringList{"Labo", "Passage", "Visite"}));
        const std::map<QString, int> colonnes = actuel
            ? std::map<QString, int>{{"Labo", 15}, {"Visite", 7}, {"Passage", 6}, {"Produit", 6}}
            : std::map<QString, int>{{"Labo", 14}, {"Visite", 7}, {"Passage", 5}};
        for (const QString& t : tables) {
            SCOPED_TRACE(t.toStdString());
            EXPECT_EQ(l->colonnes(t).size(), colonnes.at(t));
            QStringList lues;
            ASSERT_TRUE(l->lire(t, [&](const QVariantList& v) {
                QStringList champs;
                for (const QVariant& x : v)
                    champs << commeAttendu(x);
                lues << champs.join(QLatin1Char('\t'));
            }));
            EXPECT_EQ(lues, attendu.at(QString::fromUtf8(fichier) + QLatin1Char('\t') + t));
        }
    }
}

TEST(LecteurJet, Jet3ValeursDeChaqueType)
{
    // A Jet 3 file holds its texts in the code page of the Windows that wrote them:
    // Windows-1252 for a French one, where é, è, Œ and € are single bytes (Œ and € among
    // those ISO 8859-1 gives to control characters). The genuine file's texts are ASCII;
    // its copy with two of them written as a French Windows writes accented names (the
    // same number of bytes, in place) reads back as those names.
    QTemporaryDir d;
    const QString accentue = copieModifiee(d, "testV1997.mdb", [](QByteArray& o) {
        remplacerUneFois(o, "abcdefg", "H\xe9l\xe8ne\x80");
        remplacerUneFois(o, "hijklmnop", "Dupr\xe9 \x8cil");
    });
    const struct {
        QString chemin, a, b;
    } cas[] = {{donnee("testV1997.mdb"), QStringLiteral("abcdefg"), QStringLiteral("hijklmnop")},
               {accentue, QStringLiteral("Hélène€"), QStringLiteral("Dupré Œil")}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.chemin.toStdString());
        EXPECT_EQ(formatBase(c.chemin), FormatBase::Jet);
        auto l = LecteurJet::ouvrir(c.chemin);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->version(), 3);
        QStringList tables = l->tables();
        tables.sort();
        EXPECT_EQ(tables, (QStringList{"Table1", "Table2", "Table3", "Table4"}));
        std::vector<QVariantList> lignes;
        ASSERT_TRUE(l->lire("Table1", [&](const QVariantList& v) { lignes.push_back(v); }));
        ASSERT_EQ(lignes.size(), 2u);
        EXPECT_EQ(l->colonnes("Table1"), (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
        // Text, text, byte, integer, long, double, date/time, currency, boolean.
        const QVariantList deuxieme = {c.a, c.b, qint64(2), qint64(222), qint64(333333333), 444.555,
                                       QDateTime(QDate(1974, 9, 21), QTime(0, 0)), 3.5, true};
        EXPECT_EQ(lignes[1][0].toString(), c.a);
        EXPECT_EQ(lignes[1][1].toString(), c.b);
        EXPECT_EQ(lignes[1], deuxieme);
        EXPECT_EQ(lignes[0][0], QStringLiteral("a"));
        EXPECT_EQ(lignes[0][6], QDateTime(QDate(1981, 12, 12), QTime(0, 0)));
        EXPECT_EQ(lignes[0][8], false);
        std::vector<QVariantList> vides;
        ASSERT_TRUE(l->lire("Table2", [&](const QVariantList& v) { vides.push_back(v); }));
        EXPECT_TRUE(vides.empty());
    }
}

// A file that is neither a Jet nor an SQLite store is named in a French sentence.
TEST(LecteurJet, FichierQuiNEstPasUneBase)
{
    QTemporaryDir d;
    QFile f(d.filePath("Ostrel.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_EQ(formatBase(d.filePath("Ostrel.mdb")), FormatBase::Autre);
    EXPECT_EQ(formatBase(d.filePath("absent.mdb")), FormatBase::Illisible);
    QString erreur;
    EXPECT_FALSE(LecteurJet::ouvrir(d.filePath("Ostrel.mdb"), &erreur));
    EXPECT_TRUE(erreur.contains(d.filePath("Ostrel.mdb"))) << erreur.toStdString();
    EXPECT_FALSE(convertirJetEnSqlite(d.filePath("Ostrel.mdb"), d.filePath("x.sqlite"), &erreur));
    EXPECT_FALSE(QFile::exists(d.filePath("x.sqlite")));
}

// A damaged Jet file is refused whole, by both commands the programs use, with a French
// sentence naming it; nothing is left where the conversion would have written; a file
// that makes libmdb loop is stopped at its limits instead of hanging the program.
TEST(LecteurJet, FichierCoupeOuEndommageRefuse)
{
    const calvora::test::LimiteLecteurJet limite;
    for (const char* fichier : {"Quarvel.mdb", "Ostrel.mdb"}) {
        for (const auto& abime : calvora::test::jetsAbimes(fichier)) {
            SCOPED_TRACE(std::string(fichier) + " : " + abime.cas);
            QTemporaryDir d;
            const QString jet = d.filePath("ancienne.mdb");
            {
                QFile f(jet);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(abime.octets);
            }
            QString erreur;
            EXPECT_FALSE(baseAccessLisible(jet, &erreur));
            EXPECT_TRUE(erreur.contains(jet)) << erreur.toStdString();
            EXPECT_FALSE(erreur.contains(QLatin1String("rendez-vous"))) << erreur.toStdString();
            erreur.clear();
            EXPECT_FALSE(convertirJetEnSqlite(jet, d.filePath("lue.sqlite"), &erreur));
            EXPECT_TRUE(erreur.contains(jet)) << erreur.toStdString();
            EXPECT_FALSE(QFile::exists(d.filePath("lue.sqlite")));
        }
    }
}

// A Jet file of another program reads whole but is named for what it is.
TEST(LecteurJet, FichierDUnAutreProgramme)
{
    QString erreur;
    EXPECT_FALSE(baseAccessLisible(donnee("testV1997.mdb"), &erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("ce n'est pas une base de rendez-vous"))) << erreur.toStdString();
    for (const char* fichier : {"Quarvel.mdb", "Ostrel.mdb"}) {
        EXPECT_TRUE(baseAccessLisible(donnee(fichier), &erreur)) << erreur.toStdString();
    }
}
