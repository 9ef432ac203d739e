// The journal of the changes and their undo, and a visit moved, on both engines.
#include "Moteurs.h"
#include "store/Journal.h"
#include "store/Store.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace calvora;

namespace {

// Fixture run once per engine on the store s. SetUp builds a small book: ALPHA (with a phone
// number) allows DUPONT and MARTIN 3 passages, BÉTA allows DUPONT 2, there are three 2026 visits
// and one product. So ALPHA holds 2 visits and 2 passage rows, and BÉTA 1 of each, which is what
// the journal texts below count.
class Journal : public essai::SurLesDeuxMoteurs {
protected:
    void SetUp() override
    {
        essai::SurLesDeuxMoteurs::SetUp();
        // With no store from the base SetUp, nothing is added.
        if (!s)
            return;
        // pris is shared by both calls and never checked; the returned numbers are what matter.
        bool pris = false;
        alpha = s->ajouterLabo("ALPHA", &pris);
        beta = s->ajouterLabo("BÉTA", &pris);
        ASSERT_GT(alpha, 0) << s->derniereErreur().toStdString();
        ASSERT_TRUE(s->majChampLabo(alpha, ChampLabo::Tel, "01 02 03 04 05"));
        ASSERT_TRUE(s->accorderPassages(alpha, {"DUPONT", "MARTIN"}, "3"));
        ASSERT_TRUE(s->accorderPassages(beta, {"DUPONT"}, "2"));
        // visite is DUPONT's 10H00 visit at ALPHA on 05/03/2026; the tests move, delete and undo
        // it by this number.
        visite = reserver({0, "DUPONT", "ALPHA", "05", "03", "2026", "10H00"});
        reserver({0, "MARTIN", "ALPHA", "06", "03", "2026", ""});
        reserver({0, "DUPONT", "BÉTA", "05", "03", "2026", ""});
        ASSERT_GT(s->ajouterProduit({0, "DUPONT", "ALPHA", "Jean", QDate(2026, 3, 5), "Doliprane"}), 0);
    }
    // Reserves with a rule that accepts any count, then finds the new row's number. It reads the
    // doctor's visits of that day and takes the one with the same laboratory, relying on one visit
    // per laboratory and day (the Doublon case below). It returns 0 if none is found.
    qint64 reserver(const LigneVisite& v)
    {
        const auto r = s->reserverVisite(v, [](int, const QString&) { return true; });
        EXPECT_EQ(r.etat, Store::Reservation::Etat::Enregistree);
        const auto j = s->visitesJour(v.medecin, v.jour, v.mois, v.an);
        for (const auto& l : *j)
            if (l.labo == v.labo)
                return l.num;
        return 0;
    }
    // The whole book, rows by number, to compare before and after.
    QStringList livre()
    {
        // Each row is prefixed by its kind (L, P, V, R) and the list is sorted, so two snapshots
        // compare equal whatever order the store reads rows in.
        QStringList r;
        for (const auto& l : *s->labos())
            r << QStringLiteral("L%1 %2 %3 %4 %5").arg(l.num).arg(l.labo, l.nom, l.tel, l.mdp);
        for (const auto& p : *s->passages())
            r << QStringLiteral("P%1 %2 %3 %4").arg(p.num).arg(p.labo, p.medecin, p.passage);
        // Only the two doctors of the fixture are listed; visits of any other doctor would not
        // show.
        for (const QString m : {"DUPONT", "MARTIN"})
            for (const auto& v : *s->visitesMedecin(m))
                r << QStringLiteral("V%1 %2 %3 %4/%5/%6 %7").arg(v.num).arg(v.medecin, v.labo, v.jour, v.mois, v.an, v.heure);
        for (const auto& p : *s->produits())
            r << QStringLiteral("R%1 %2 %3 %4 %5").arg(p.num).arg(p.medecin, p.labo, p.date.toString(Qt::ISODate), p.produit);
        r.sort();
        return r;
    }
    // The journal's first entry for an empty filter and a limit of 1; the tests rely on it being
    // the latest change. A default Modification comes back when the journal is empty.
    Store::Modification derniere()
    {
        const auto m = s->modifications({}, 1);
        EXPECT_TRUE(m.ok());
        return m->empty() ? Store::Modification{} : m->front();
    }
    // Undo rule that never objects; a returned text refuses the undo, as UneAnnulationQuiRomprait
    // shows.
    static std::optional<QString> sansRegle(const LigneVisite&, bool) { return std::nullopt; }
    qint64 alpha = 0, beta = 0, visite = 0;
};

// Each change must write exactly one entry with its French text, workstation, account and ISO
// time, and be undone, redone and undone again.
TEST_P(Journal, ChaqueModificationEstNoteeEtSAnnule)
{
    struct Cas {
        const char* nom;
        std::function<void()> changer;
        const char* texte;
    };
    // The cases run in turn on one store; each ends with the book back as before, so each starts
    // from SetUp's book.
    const std::vector<Cas> cas = {
        {"réservation",
         [this] { reserver({0, "MARTIN", "BÉTA", "18", "12", "2026", ""}); },
         "rendez-vous de BÉTA avec MARTIN le 18/12/2026 enregistré"},
        {"suppression d'une visite",
         [this] { ASSERT_TRUE(s->supprimerVisiteNum(visite, "ALPHA", "DUPONT")); },
         "rendez-vous de ALPHA avec DUPONT du 05/03/2026 à 10H00 supprimé"},
        {"déplacement",
         [this] {
             const auto r = s->deplacerVisite(visite, {0, "DUPONT", "ALPHA", "05", "03", "2026", "10H00"},
                                                {0, "DUPONT", "ALPHA", "12", "03", "2026", "11H00"},
                                                [](int, const QString&) { return true; });
             ASSERT_EQ(r.etat, Store::Deplacement::Etat::Deplacee);
         },
         "rendez-vous de ALPHA avec DUPONT déplacé du 05/03/2026 à 10H00 au 12/03/2026 à 11H00"},
        {"laboratoire supprimé",
         [this] { ASSERT_TRUE(s->supprimerLabo(alpha, "ALPHA")); },
         "laboratoire ALPHA supprimé, avec 2 rendez-vous et 2 nombres de passages"},
        {"laboratoire renommé",
         [this] { ASSERT_TRUE(s->renommerLabo(alpha, "ALPHA", "ALPHA PHARMA")); },
         "laboratoire ALPHA renommé ALPHA PHARMA, avec 2 rendez-vous et 2 nombres de passages"},
        {"fiche",
         [this] { ASSERT_TRUE(s->majChampLabo(alpha, ChampLabo::Mdp, "secret")); },
         "fiche du laboratoire ALPHA modifiée (mot de passe)"},
        {"passages",
         [this] { ASSERT_TRUE(s->accorderPassages(beta, {"DUPONT"}, "0")); },
         "passages annuels de BÉTA avec DUPONT : 2 → 0"},
        {"produits",
         [this] {
             const auto p = s->produitVisite("ALPHA", "DUPONT", QDate(2026, 3, 5));
             ASSERT_TRUE(p.ok() && p->has_value());
             auto l = **p;
             l.produit = "Doliprane, Efferalgan";
             ASSERT_TRUE(s->majProduit(l.num, l));
         },
         "produits présentés par ALPHA à DUPONT le 05/03/2026 modifiés"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QStringList avant = livre();
        c.changer();
        const QStringList apres = livre();
        // Checked first, so that the restore compared below proves something.
        ASSERT_NE(apres, avant);
        const auto m = derniere();
        EXPECT_EQ(m.texte, QString::fromUtf8(c.texte));
        EXPECT_EQ(m.poste, Store::posteCourant());
        EXPECT_EQ(m.compte, Store::compteCourant());
        EXPECT_TRUE(QDateTime::fromString(m.moment, Qt::ISODate).isValid()) << m.moment.toStdString();

        // The undo is itself journaled: derniere() then returns the undo entry, and the original
        // entry records it in annuleePar.
        const auto a = s->annulerModification(m.num, sansRegle);
        ASSERT_EQ(a.etat, Store::Annulation::Etat::Faite) << a.raison.toStdString() << s->derniereErreur().toStdString();
        EXPECT_EQ(livre(), avant);
        const auto annulation = derniere();
        EXPECT_EQ(annulation.annule, m.num);
        EXPECT_EQ(annulation.texte, QStringLiteral("annulation : ") + QString::fromUtf8(c.texte));
        EXPECT_EQ(s->modification(m.num)->value().annuleePar, annulation.num);
        // Undone once; the undo itself can be undone, which makes the change again.
        EXPECT_EQ(s->annulerModification(m.num, sansRegle).etat, Store::Annulation::Etat::DejaAnnulee);
        // Undoing the undo makes the change again, so the book equals apres; that redo is the
        // newest entry, and undoing it brings back avant.
        ASSERT_EQ(s->annulerModification(annulation.num, sansRegle).etat, Store::Annulation::Etat::Faite);
        EXPECT_EQ(livre(), apres);
        ASSERT_EQ(s->annulerModification(derniere().num, sansRegle).etat, Store::Annulation::Etat::Faite);
        EXPECT_EQ(livre(), avant);
    }
}

TEST_P(Journal, UneAnnulationQuiRomprait)
{
    // A rule of the book said no: nothing changes.
    ASSERT_TRUE(s->supprimerVisiteNum(visite, "ALPHA", "DUPONT"));
    const qint64 suppression = derniere().num;
    const QStringList avant = livre();
    LigneVisite vue;
    bool seule = false;
    // The rule receives the visit the undo would put back and a flag, true here. Returning a
    // reason refuses the undo.
    const auto a = s->annulerModification(suppression, [&](const LigneVisite& v, bool un) -> std::optional<QString> {
        vue = v;
        seule = un;
        return QStringLiteral("La journée est complète.");
    });
    EXPECT_EQ(a.etat, Store::Annulation::Etat::Refusee);
    EXPECT_EQ(a.raison, QStringLiteral("La journée est complète."));
    EXPECT_EQ(vue.num, visite);
    EXPECT_EQ(vue.heure, QStringLiteral("10H00"));
    EXPECT_TRUE(seule);
    EXPECT_EQ(livre(), avant);
    // A refusal writes no entry: the latest is still the deletion.
    EXPECT_EQ(derniere().num, suppression);

    // What the change did was changed again since: the undo would put back something else.
    const qint64 nouvelle = reserver({0, "MARTIN", "BÉTA", "20", "03", "2026", ""});
    const qint64 reservation = derniere().num;
    ASSERT_EQ(s->deplacerVisite(nouvelle, {0, "MARTIN", "BÉTA", "20", "03", "2026", ""},
                                {0, "MARTIN", "BÉTA", "21", "03", "2026", ""}, [](int, const QString&) { return true; })
                  .etat,
              Store::Deplacement::Etat::Deplacee);
    const QStringList deplacee = livre();
    const auto b = s->annulerModification(reservation, sansRegle);
    EXPECT_EQ(b.etat, Store::Annulation::Etat::Changee);
    EXPECT_TRUE(b.raison.contains(QStringLiteral("modifié depuis"))) << b.raison.toStdString();
    EXPECT_EQ(livre(), deplacee);

    // A laboratory deleted whose name was taken meanwhile.
    ASSERT_TRUE(s->supprimerLabo(beta, "BÉTA"));
    const qint64 suppressionLabo = derniere().num;
    bool pris = false;
    // "béta" differs from BÉTA only in letter case, yet it blocks the restore of the deleted
    // laboratory.
    ASSERT_GT(s->ajouterLabo("béta", &pris), 0);
    const QStringList prise = livre();
    const auto c = s->annulerModification(suppressionLabo, sansRegle);
    EXPECT_EQ(c.etat, Store::Annulation::Etat::Refusee);
    EXPECT_EQ(c.raison, QStringLiteral("Le nom béta est déjà celui d'un autre laboratoire."));
    EXPECT_EQ(livre(), prise);

    // A purge is one entry, undone by its safety copy only, and takes the year's entries.
    EXPECT_EQ(s->purgerAnnee("2026"), 1);
    const auto purge = derniere();
    EXPECT_EQ(purge.texte, QStringLiteral("visites de l'année 2026 purgées (1)"));
    EXPECT_EQ(s->annulerModification(purge.num, sansRegle).etat, Store::Annulation::Etat::Refusee);
    // The purge takes the year's journal entries, so none of up to 100 left names 2026.
    for (const auto& m : *s->modifications({}, 100))
        EXPECT_NE(m.an, QStringLiteral("2026")) << m.texte.toStdString();
}

TEST_P(Journal, UnDeplacementSuitLesReglesDUneReservation)
{
    const LigneVisite vue{0, "DUPONT", "ALPHA", "05", "03", "2026", "10H00"};
    // Moves the fixture's visit as last seen in vue. The rule gets the year's count n and the
    // allowance p, allows while n < p, and reports n when asked.
    const auto deplacer = [&](const LigneVisite& vers, int* nombre = nullptr) {
        return s->deplacerVisite(visite, vue, vers, [&](int n, const QString& p) {
            if (nombre)
                *nombre = n;
            return n < p.toInt();
        });
    };
    const QStringList avant = livre();
    // The same laboratory sees the doctor that day already (BÉTA does, ALPHA does not:
    // a visit of BÉTA moved there is a duplicate).
    const qint64 autre = reserver({0, "DUPONT", "ALPHA", "09", "03", "2026", ""});
    const QStringList avec = livre();
    // ALPHA already sees DUPONT on 09/03, so the move is a duplicate and nothing changes.
    EXPECT_EQ(deplacer({0, "DUPONT", "ALPHA", "09", "03", "2026", ""}).etat, Store::Deplacement::Etat::Doublon);
    EXPECT_EQ(livre(), avec);
    // The visit moved is not counted with the year's others: two of three, allowed.
    int n = -1;
    // In 2026 DUPONT has ALPHA on 05/03 (the visit moved) and 09/03. Without the moved one n is 1,
    // and 1 < 3 allows it.
    EXPECT_EQ(deplacer({0, "DUPONT", "ALPHA", "20", "03", "2026", "10H00"}, &n).etat, Store::Deplacement::Etat::Deplacee);
    EXPECT_EQ(n, 1);
    // Undoing the move and deleting the extra visit return the book to its start, so the next
    // checks begin from SetUp's state.
    ASSERT_EQ(s->annulerModification(derniere().num, sansRegle).etat, Store::Annulation::Etat::Faite);
    ASSERT_TRUE(s->supprimerVisiteNum(autre, "ALPHA", "DUPONT"));
    EXPECT_EQ(livre(), avant);
    // Into a year whose allowance is reached: refused, nothing written.
    ASSERT_TRUE(s->accorderPassages(alpha, {"DUPONT"}, "1"));
    reserver({0, "DUPONT", "ALPHA", "05", "03", "2027", ""});
    const QStringList plein = livre();
    EXPECT_EQ(deplacer({0, "DUPONT", "ALPHA", "06", "03", "2027", ""}, &n).etat, Store::Deplacement::Etat::Refusee);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(livre(), plein);
    // The products presented go with the visit.
    ASSERT_TRUE(s->accorderPassages(alpha, {"DUPONT"}, "9"));
    ASSERT_EQ(deplacer({0, "DUPONT", "ALPHA", "07", "04", "2026", "10H00"}).etat, Store::Deplacement::Etat::Deplacee);
    EXPECT_FALSE(s->produitVisite("ALPHA", "DUPONT", QDate(2026, 3, 5))->has_value());
    EXPECT_EQ(s->produitVisite("ALPHA", "DUPONT", QDate(2026, 4, 7))->value().produit, QStringLiteral("Doliprane"));
    EXPECT_EQ(s->visiteParNum(visite)->value().jour, QStringLiteral("07"));
}

TEST_P(Journal, UnDeplacementDUneVisiteQuiAChangeAilleurs)
{
    // Another workstation, a process of its own, moves the visit, then deletes it.
    auto autre = serveur() ? Store::ouvrirServeur(ou) : Store::ouvrir(ou);
    ASSERT_TRUE(autre);
    const LigneVisite vue{0, "DUPONT", "ALPHA", "05", "03", "2026", "10H00"};
    ASSERT_EQ(autre->deplacerVisite(visite, vue, {0, "DUPONT", "ALPHA", "06", "03", "2026", "10H00"},
                                    [](int, const QString&) { return true; })
                  .etat,
              Store::Deplacement::Etat::Deplacee);
    const auto toujours = [](int, const QString&) { return true; };
    // s still believes the visit is at 05/03 while it is at 06/03, so the move is refused as
    // Changee.
    EXPECT_EQ(s->deplacerVisite(visite, vue, {0, "DUPONT", "ALPHA", "07", "03", "2026", ""}, toujours).etat,
              Store::Deplacement::Etat::Changee);
    ASSERT_TRUE(autre->supprimerVisiteNum(visite, "ALPHA", "DUPONT"));
    // Once the other store deletes the row, the same request reports Disparue, and the visit stays
    // gone.
    EXPECT_EQ(s->deplacerVisite(visite, vue, {0, "DUPONT", "ALPHA", "07", "03", "2026", ""}, toujours).etat,
              Store::Deplacement::Etat::Disparue);
    EXPECT_FALSE(s->visiteParNum(visite)->has_value());
}

TEST_P(Journal, LePosteDUnAutreProcessus)
{
    // The journal names the workstation a change came from: another process, named so.
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("CALVORA_POSTE", "ACCUEIL");
    p.setProcessEnvironment(env);
    // Runs the CALVORA_LABOS program on the same base with CALVORA_POSTE set. Its standard output
    // must be "0" within 30 s; its error output is shown on failure.
    p.start(QStringLiteral(CALVORA_LABOS), {ou, "supprimer", "BÉTA"});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.readAllStandardOutput().trimmed(), "0") << p.readAllStandardError().toStdString();
    Store::FiltreJournal f;
    f.poste = "ACCUEIL";
    const auto m = s->modifications(f, 10);
    ASSERT_TRUE(m.ok());
    ASSERT_EQ(m->size(), 1u);
    // BÉTA had one visit (DUPONT, 05/03) and one passage row, hence the singulars.
    EXPECT_EQ(m->front().texte, QStringLiteral("laboratoire BÉTA supprimé, avec 1 rendez-vous et 1 nombre de passages"));
    // ACCUEIL from the other process and this process's workstation, from SetUp's changes, in that
    // order.
    EXPECT_EQ(*s->postesDuJournal(), (QStringList{"ACCUEIL", Store::posteCourant()}));
    // Filtered by laboratory (letter case folded) and by day.
    f = {};
    f.labo = "béta";
    // The laboratory filter matches BÉTA's entries from the lower-case "béta".
    EXPECT_EQ(s->modifications(f, 10)->size(), 4u);
    // Every entry was written today, so a day filter of yesterday returns nothing.
    f.jour = QDate::currentDate().addDays(-1);
    EXPECT_TRUE(s->modifications(f, 10)->empty());
    // Undone here, it comes back with its visits and allowance.
    const QStringList sans = livre();
    ASSERT_EQ(s->annulerModification(m->front().num, sansRegle).etat, Store::Annulation::Etat::Faite);
    // Three rows come back: the laboratory, its passage row and its visit.
    EXPECT_EQ(livre().size(), sans.size() + 3);
}

// Instantiates the suite for both engines.
CALVORA_SUR_LES_DEUX_MOTEURS(Journal);

} // namespace
