// How the agenda's store reads behave on a practice with years of history.
// Not a test: run it by hand (build with -DCALVORA_BENCHMARKS=ON) and read the figures.
#include "agenda/ListesRV.h"
#include "store/Store.h"

#include <QDate>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace calvora;

namespace {
// Runs f fois times back to back and prints the mean per call; for example, 200 calls taking 50 ms
// in all print 0.250 ms.
void mesurer(const char* nom, int fois, const std::function<void()>& f)
{
    const auto debut = std::chrono::steady_clock::now();
    for (int i = 0; i < fois; ++i)
        f();
    const auto fin = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(fin - debut).count() / fois;
    std::printf("%-48s %10.3f ms\n", nom, ms);
}

// A read timed must have read: a failure would time nothing, and the run stops there.
template <class T>
const T& lu(const Lu<T>& r)
{
    // Without this stop, a failed read would still be timed and printed as if it had worked.
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.erreur()));
        std::exit(1);
    }
    return *r;
}
} // namespace

int main()
{
    QTemporaryDir d;
    const QString base = d.filePath("Quarvel.mdb");
    Store::creer(base);
    auto s = Store::ouvrir(base);
    // The loops below write 12 × 12 × 28 × 75 = 302,400 visits over 2014–2025. Because n is shared
    // across the loops, doctors cycle every 5 visits and laboratories every 300.
    const int medecins = 5, labos = 300, annees = 12;
    std::vector<LigneVisite> visites;
    int n = 0;
    // Days stop at 28, so every day, month and year triple is a real date in every month.
    for (int a = 0; a < annees; ++a)
        for (int m = 1; m <= 12; ++m)
            for (int j = 1; j <= 28; ++j)
                for (int k = 0; k < 75; ++k, ++n)
                    visites.push_back({0, QStringLiteral("MEDECIN %1").arg(n % medecins),
                                       QStringLiteral("LABO %1").arg(n % labos), QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), QString::number(2014 + a),
                                       QString()});
    // Each laboratory gets one passage row per doctor, so 300 × 5 = 1,500 pairs are written.
    for (int l = 0; l < labos; ++l) {
        s->ajouterLabo(QStringLiteral("LABO %1").arg(l));
        std::vector<std::pair<QString, QString>> p;
        for (int m = 0; m < medecins; ++m)
            p.emplace_back(QStringLiteral("LABO %1").arg(l), QStringLiteral("MEDECIN %1").arg(m));
        s->ajouterPassages(p);
    }
    const auto debut = std::chrono::steady_clock::now();
    s->ajouterVisites(visites);
    std::printf("%zu visites écrites en %.0f ms\n", visites.size(),
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());

    mesurer("mois d'un médecin (grille)", 200, [&] { lu(s->visitesMois("medecin 2", "2020", "03")); });
    // visitesJour takes day, month, then year, unlike visitesMois, which takes year, then month.
    mesurer("jour d'un médecin (clic sur un jour)", 200, [&] { lu(s->visitesJour("MEDECIN 2", "05", "03", "2020")); });
    mesurer("labo et médecin (liste du labo)", 200, [&] { lu(s->visitesLaboMedecin("LABO 7", "MEDECIN 2")); });
    mesurer("compte de l'année (passages)", 200, [&] { lu(s->compterVisitesLaboMedecinAn("LABO 7", "MEDECIN 2", "2020")); });
    mesurer("passage d'un labo et d'un médecin", 200, [&] { lu(s->passage("labo 7", "medecin 2")); });
    mesurer("fiche d'un labo", 200, [&] { lu(s->laboParNom("labo 250")); });
    // Only 5 runs here, because each one reads a doctor's whole history: 302,400 / 5 = 60,480
    // visits.
    mesurer("visites d'un médecin (lecture seule)", 5, [&] { lu(s->visitesMedecin("MEDECIN 2")); });
    mesurer("listes du médecin (jour et historique)", 5, [&] {
        construireListesMedecin(lu(s->visitesMedecin("MEDECIN 2")), QDate(2022, 6, 15));
    });
    // j grows across the calls, so the 50 bookings fall on days 01 to 28 and then 01 to 22 of July
    // 2030. That year is outside the generated ones.
    int j = 0;
    mesurer("enregistrer une visite", 50, [&] {
        s->ajouterVisite({0, "MEDECIN 2", "LABO 7", QStringLiteral("%1").arg(1 + j++ % 28, 2, 10, QLatin1Char('0')), "07",
                          "2030", ""});
    });
    return 0;
}
