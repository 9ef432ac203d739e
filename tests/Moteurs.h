#pragma once
// The store tests run as one table of cases over both engines: the store file, and a
// database on a throwaway PostgreSQL server.
#include "GrappePg.h"
#include "store/ServeurPg.h"
#include "store/Store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace essai {

enum class Moteur { Fichier, Serveur };

inline std::string nomMoteur(const ::testing::TestParamInfo<Moteur>& i)
{
    return i.param == Moteur::Fichier ? "Fichier" : "Serveur";
}

#define CALVORA_SUR_LES_DEUX_MOTEURS(Suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(essai::Moteur::Fichier, essai::Moteur::Serveur),               \
                             essai::nomMoteur)

// A new empty store on the engine; *ou gets the file or the connection string. Null
// (and the test skipped by the caller) when this machine runs no server.
inline std::unique_ptr<calvora::Store> nouveauMagasin(Moteur m, const QTemporaryDir& d, QString* ou = nullptr)
{
    QString erreur;
    if (m == Moteur::Fichier) {
        const QString b = d.filePath(QStringLiteral("Quarvel.mdb"));
        if (ou)
            *ou = b;
        EXPECT_TRUE(calvora::Store::creer(b, &erreur)) << erreur.toStdString();
        return calvora::Store::ouvrir(b, &erreur);
    }
    if (!GrappePg::instance())
        return nullptr;
    const QString c = GrappePg::instance()->nouvelleBase();
    if (ou)
        *ou = c;
    EXPECT_TRUE(calvora::creerSurServeur(c, &erreur)) << erreur.toStdString();
    auto s = calvora::Store::ouvrirServeur(c, &erreur);
    EXPECT_TRUE(s) << erreur.toStdString();
    return s;
}

// The fixture of a test on both engines: s, the store, made new for each test.
class SurLesDeuxMoteurs : public ::testing::TestWithParam<Moteur> {
protected:
    void SetUp() override
    {
        if (GetParam() == Moteur::Serveur && !GrappePg::instance())
            GTEST_SKIP() << "pas de serveur PostgreSQL sur cette machine (paquet postgresql)";
        s = nouveauMagasin(GetParam(), d, &ou);
        ASSERT_TRUE(s);
    }
    bool serveur() const { return GetParam() == Moteur::Serveur; }
    QTemporaryDir d;
    // The store file, or the server database's connection string.
    QString ou;
    std::unique_ptr<calvora::Store> s;
};

} // namespace essai
