// Another workstation that adds, removes or renames laboratories, or removes doctors,
// for the tests of a window that follows it:
//   calvora_labos STORE ajouter|supprimer NAME...
//   calvora_labos STORE renommer OLD NEW
//   calvora_labos STORE supprimer-visite NUM        the visit row NUM deleted
//   calvora_labos STORE supprimer-medecin NAME...   (a store file: Medecin.ini beside it)
//   calvora_labos STORE delegue LABO NAME            the laboratory's representative renamed
//   calvora_labos STORE tel LABO NUMBER              the laboratory's telephone changed
//   calvora_labos STORE produits LABO DOCTOR yyyy-MM-dd PRODUCTS
//                                            a visit's products saved (added or replaced)
//   calvora_labos STORE publier                    takes the turn to send the book to the
//                                            calendar server, prints 1 (0: another has it),
//                                            then holds it until killed
// STORE is a store file or a server database's connection string. Prints how many
// changes failed.
#include "AutrePoste.h"
#include "doctors/Medecins.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace calvora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const auto s = ouvrirPoste(argv[1]);
    if (!s)
        return 2;
    if (!std::strcmp(argv[2], "publier")) {
        std::printf("%d\n", s->prendrePublication() ? 1 : 0);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (argc < 4)
        return 2;
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    int echecs = 0;
    if ((!std::strcmp(argv[2], "delegue") || !std::strcmp(argv[2], "tel")) && argc == 5) {
        const auto l = s->laboParNom(arg(3));
        const ChampLabo champ = !std::strcmp(argv[2], "tel") ? ChampLabo::Tel : ChampLabo::Nom;
        echecs = l.ok() && *l && s->majChampLabo((*l)->num, champ, arg(4)) ? 0 : 1;
    } else if (!std::strcmp(argv[2], "produits") && argc == 7) {
        const QDate date = QDate::fromString(arg(5), Qt::ISODate);
        const LigneProduit p{0, arg(4), arg(3), QStringLiteral("VM"), date, arg(6)};
        const bool ok = s->sousVerrou([&] {
            const auto ligne = s->produitVisite(arg(3), arg(4), date);
            if (!ligne.ok())
                return false;
            return *ligne ? s->majProduit((*ligne)->num, p) : s->ajouterProduit(p) >= 0;
        });
        echecs = ok ? 0 : 1;
    } else if (!std::strcmp(argv[2], "supprimer-visite") && argc == 4) {
        const auto v = s->visiteParNum(arg(3).toLongLong());
        echecs = v.ok() && *v && s->supprimerVisiteNum((*v)->num, (*v)->labo, (*v)->medecin) ? 0 : 1;
    } else if (!std::strcmp(argv[2], "renommer") && argc == 5) {
        const auto l = s->laboParNom(arg(3));
        echecs = l.ok() && *l && s->renommerLabo((*l)->num, (*l)->labo, arg(4)) ? 0 : 1;
    } else if (!std::strcmp(argv[2], "supprimer-medecin")) {
        // As the window removes a doctor: his rows and his line of Medecin.ini together.
        const QString dossier = QFileInfo(arg(1)).absolutePath();
        for (int i = 3; i < argc; ++i) {
            QString e;
            if (!modifierEnCommun(s.get(), [&] { return s->supprimerMedecin(arg(i)) && retirerMedecinFichier(dossier, arg(i), &e); }, &e))
                ++echecs;
        }
    } else {
        const bool ajouter = !std::strcmp(argv[2], "ajouter");
        for (int i = 3; i < argc; ++i)
            if (ajouter) {
                echecs += s->ajouterLabo(arg(i)) < 0 ? 1 : 0;
            } else {
                const auto l = s->laboParNom(arg(i));
                echecs += l.ok() && *l && s->supprimerLabo((*l)->num, (*l)->labo) ? 0 : 1;
            }
    }
    std::printf("%d\n", echecs);
    return 0;
}
