#include "ui/Fixture.h"

#include "FrmFendrel.h"
#include "store/RepertoireDonnees.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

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

TEST_F(Fendrel, ReparerEtCompacter)
{
    installer({"Dupont"});
    {
        auto s = Store::ouvrir(chemin(kBase));
        for (int i = 0; i < 50; ++i)
            s->ajouterLabo(QStringLiteral("LABO %1").arg(i));
        for (int i = 0; i < 45; ++i)
            s->supprimerLabo(QStringLiteral("LABO %1").arg(i));
    }
    QFile reste(chemin("New.mdb"));
    ASSERT_TRUE(reste.open(QIODevice::WriteOnly));
    reste.write("interrompu");
    reste.close();
    auto f = ouvrir();
    EXPECT_EQ(f->windowTitle(), QStringLiteral(" Utilitaire de maintenance de la Base Quarvel"));

    script_.reponses = {Reponse::Non};
    f->CmdRepare->click();
    EXPECT_EQ(f->LblInfo->text(), QStringLiteral("Annulé !"));
    EXPECT_FALSE(QFile::exists(chemin("ancien_Quarvel.mdb")));

    script_.reponses = {Reponse::Oui};
    f->CmdRepare->click();
    EXPECT_EQ(script_.messages.back().texte, QStringLiteral("Réparer la base de Calvora?"));
    EXPECT_EQ(f->LblInfo->text(), QStringLiteral("Terminé"));
    EXPECT_FALSE(QFile::exists(chemin("New.mdb")));
    EXPECT_TRUE(QFile::exists(chemin("ancien_Quarvel.mdb")));
    auto s = Store::ouvrir(chemin(kBase));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->compter("Labo"), 5);
    EXPECT_TRUE(s->laboParNom("labo 49"));
    EXPECT_EQ(Store::ouvrir(chemin("ancien_Quarvel.mdb"))->compter("Labo"), 5);
}

TEST_F(Fendrel, BaseIllisibleLaisseeIntacte)
{
    installer();
    QFile f(chemin(kBase));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("abimee");
    f.close();
    auto fen = ouvrir();
    script_.reponses = {Reponse::Oui};
    fen->CmdRepare->click();
    EXPECT_EQ(fen->LblInfo->text(), QStringLiteral("Echec"));
    EXPECT_EQ(script_.messages.back().icone, Icone::Critique);
    EXPECT_EQ(fichier(kBase), QStringLiteral("abimee"));
    EXPECT_FALSE(QFile::exists(chemin("ancien_Quarvel.mdb")));
    EXPECT_FALSE(QFile::exists(chemin("New.mdb")));
}

TEST_F(Fendrel, RevenirACalvora)
{
    installer();
    auto f = ouvrir();
    script_.reponses = {Reponse::Non};
    f->CmdCompacte->click();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(script_.programmes.isEmpty());
    script_.reponses = {Reponse::Oui};
    f->CmdCompacte->click();
    EXPECT_EQ(script_.messages.back().texte, QStringLiteral("Relancer Calvora?"));
    EXPECT_EQ(script_.programmes, QStringList{chemin("Quarvel")});
    EXPECT_FALSE(f->isVisible());
}

} // namespace calvora::test
