/*
 * Tests the helpers that turn a visit's product text into list entries and back, and format the
 * history and catalogue lines. Product text is one name per line, each ended by "\n". List entries
 * carry a two-space margin, and catalogue names are shown in capitals. The history lines come from
 * LigneProduit rows in one of four FormeHistorique layouts. margeMedicament gives the margined
 * text and the cursor position, or nothing.
 */
#include "ImpressionQt.h"
#include "products/Produits.h"

#include <gtest/gtest.h>

using namespace calvora;

TEST(Produits, ValeurEtEntreesDuneVisite)
{
    // Blank and empty entries are dropped, and each kept name is trimmed and ended with "\n".
    EXPECT_EQ(valeurProduits({"  A", "  ", "  B ", ""}), QStringLiteral("A\nB\n"));
    EXPECT_EQ(valeurProduits({"  "}), QString());
    // One margined entry per line, plus a trailing blank entry "  ".
    EXPECT_EQ(entreesProduits("A\nB\n"), (QStringList{"  A", "  B", "  "}));
    EXPECT_EQ(valeurProduits(entreesProduits("A\nB\n")), QStringLiteral("A\nB\n"));
}

TEST(Produits, TexteDeLHistorique)
{
    // Names are joined by " / ", and the last one keeps a trailing space.
    EXPECT_EQ(produitsHistorique("A\nB\n"), QStringLiteral("A / B "));
    EXPECT_EQ(produitsHistorique("A\n"), QStringLiteral("A "));
    EXPECT_EQ(produitsHistorique(""), QString());
}

TEST(Produits, LignesEtOrdreDeLHistorique)
{
    const std::vector<LigneProduit> lignes = {
        {1, "DUPONT", "LABX", "REPY", QDate(2014, 2, 7), "A\nB\n"},
        {2, "DUPONT", "LABZ", "REPW", QDate(2013, 12, 31), "C\n"},
        {3, "DUPONT", "LABA", "REPV", QDate(2014, 1, 2), "D\n"},
    };
    // Rows come out newest date first (07/02/2014, 02/01/2014, 31/12/2013), not in row-number
    // order.
    EXPECT_EQ(lignesHistorique(lignes, FormeHistorique::Tout),
              (QStringList{"  07/02/2014  LABX  [REPY]   A / B ", "  02/01/2014  LABA  [REPV]   D ",
                           "  31/12/2013  LABZ  [REPW]   C "}));
    EXPECT_EQ(lignesHistorique({lignes[0]}, FormeHistorique::Delegue), QStringList{"  07/02/2014  [LABX]   A / B "});
    EXPECT_EQ(lignesHistorique({lignes[0]}, FormeHistorique::Labo), QStringList{"  07/02/2014  [REPY]   A / B "});
    EXPECT_EQ(lignesHistorique({lignes[0]}, FormeHistorique::Medicament),
              QStringList{"  07/02/2014    [REPY]     LABX"});
}

TEST(Produits, Catalogue)
{
    EXPECT_EQ(entreesCatalogue({"Abcdine", "", " zorbex "}), (QStringList{"  ABCDINE", "  ", "   ZORBEX "}));
    // Every Latin-1 character, and beside letters outside it, in capitals as toUpper()
    // makes them (ß in two letters, ÿ and µ outside Latin-1).
    QStringList lignes;
    // 255 characters times 3 endings gives 765 lines, each expected as toUpper() makes it.
    for (int i = 1; i <= 0xFF; ++i)
        for (const QString& fin : {QStringLiteral("é"), QStringLiteral("œ"), QStringLiteral("ǆ")})
            lignes << QStringLiteral("gél") + QChar(i) + fin;
    QStringList attendues;
    for (const QString& l : lignes)
        attendues << QStringLiteral("  ") + l.toUpper();
    EXPECT_EQ(entreesCatalogue(lignes), attendues);
    // The margin, case and trailing blanks are ignored, but an extra word is not.
    EXPECT_TRUE(memeMedicament("  ABCDINE", "abcdine "));
    EXPECT_FALSE(memeMedicament("  ABCDINE", "abcdine forte"));
    // Every case variant of the name is removed.
    EXPECT_EQ(retirerDuCatalogue({"Zorbex", "abcdine", "Abcdine"}, "  ABCDINE"), QStringList{"Zorbex"});
    // A line with blanks around the name is compared untrimmed, then kept trimmed.
    EXPECT_EQ(retirerDuCatalogue({" Abcdine ", "Zorbex"}, "   ABCDINE "), (QStringList{"Abcdine", "Zorbex"}));
}

TEST(Produits, MargeDeLaBoiteDesMedicaments)
{
    const struct { const char* texte; const char* attendu; int curseur; } cas[] = {
        {"", "  ", 2}, {"a", "  a", 3}, {" a", "  a", 3}, {" ", "  ", 2}, {"ab", "  ab", 3}};
    // For example, " a" is brought to the two-space margin "  a", with the cursor after its first
    // letter at 3.
    for (const auto& c : cas) {
        const auto m = margeMedicament(QString::fromUtf8(c.texte));
        ASSERT_TRUE(m) << c.texte;
        EXPECT_EQ(m->texte, QString::fromUtf8(c.attendu));
        EXPECT_EQ(m->curseur, c.curseur);
    }
    EXPECT_FALSE(margeMedicament("  "));
    EXPECT_FALSE(margeMedicament("  ab"));
    EXPECT_FALSE(margeMedicament("abc"));
}
