#include "labs/AdministrationLabos.h"

#include "common/Contexte.h"
#include "common/Dialogues.h"
#include "store/Store.h"

#include <algorithm>

namespace calvora {

AdministrationLabos::AdministrationLabos(Contexte& c) : c_(c) {}

void AdministrationLabos::Ajouter_Laboratoire()
{
    emit ficheAEcrire();
    emit choixAOublier();
    const auto reponse = dialogues().saisir(
        {QStringLiteral("Inscrire le nom du laboratoire ."), QStringLiteral("Ajouter laboratoire"), QString()});
    const QString nom = reponse.value_or(QString()).trimmed().toUpper();
    if (nom.isEmpty())
        return;
    // Compared as the store compares names (letter case ignored, accents kept): an
    // older store may hold "beta", and a second row "BETA" would be one laboratory
    // twice for every later command.
    const QStringList labos = c_.labosInscrits();
    const bool liste =
        std::any_of(labos.cbegin(), labos.cend(), [&](const QString& l) { return plier(l) == plier(nom); });
    if (liste || c_.base()->laboParNom(nom)) {
        critique(QStringLiteral("Nom déjà présent dans la liste !"));
        return;
    }
    const qint64 num = c_.base()->ajouterLabo(nom);
    if (num < 0) {
        c_.signalerErreurBase();
        return;
    }
    std::vector<std::pair<QString, QString>> paires;
    for (const QString& m : c_.medecinsInscrits())
        paires.emplace_back(nom, m);
    if (!c_.base()->ajouterPassages(paires))
        c_.signalerErreurBase();
    emit laboAjoute(nom, QStringLiteral("  Nom_Labo_%1").arg(num));
}

void AdministrationLabos::Renommer_Laboratoire()
{
    if (!c_.laboChoisi()) {
        questionOk(QStringLiteral("Quel est le laboratoire à renommer ?"));
        return;
    }
    emit ficheAEcrire();
    const QString o = c_.laboSelectionne();
    const auto reponse = dialogues().saisir({QStringLiteral("Inscrire le nouveau nom"), QStringLiteral("Renommer"), o});
    const QString r = reponse.value_or(QString()).trimmed().toUpper();
    if (r.isEmpty())
        return;
    if (!c_.base()->renommerLabo(o, r)) {
        c_.signalerErreurBase();
        return;
    }
    emit laboRenomme(o, r);
}

void AdministrationLabos::Supprimer_Laboratoire(const QString& n)
{
    if (!question(QStringLiteral("Supprimer de la liste ") + n +
                      QStringLiteral(", et supprimer tous ses rendez vous ?"),
                  Reponse::Non))
        return;
    if (!c_.sauvegarderAvant())
        return;
    if (!c_.base()->supprimerLabo(n)) {
        c_.signalerErreurBase();
        return;
    }
    emit laboSupprime(n);
}

} // namespace calvora
