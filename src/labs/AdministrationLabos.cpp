/*
 * Carries out the add, rename and delete laboratory commands against the store reached through c_.
 * Each command first emits ficheAEcrire, then asks the user, writes to the store, and calls
 * baseModifiee so the lists show the result. Adding checks a name three times: against the listed
 * names, then the store, then the store's own flag at insert time. Renaming and deleting ask the
 * context for a copy before writing and stop when that copy reports an error; otherwise the
 * store's Ecriture outcome goes through signalerRefus.
 */
#include "labs/AdministrationLabos.h"

#include "pages/Contexte.h"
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
    // The store is queried only when the list has no match; a listed name skips the lookup with an
    // empty result that reads as ok.
    const auto enBase = liste ? Lu<std::optional<LigneLabo>>(std::nullopt) : c_.base()->laboParNom(nom);
    // Without knowing whether the name is taken, nothing is added.
    if (!enBase.ok()) {
        critique(enBase.erreur());
        return;
    }
    if (liste || *enBase) {
        critique(QStringLiteral("Nom déjà présent dans la liste !"));
        return;
    }
    bool pris = false;
    const qint64 num = c_.base()->ajouterLabo(nom, &pris);
    // The name was found taken at insert time despite both checks; baseModifiee refreshes the
    // lists so the existing row shows.
    if (pris) {
        critique(QStringLiteral("Nom déjà présent dans la liste !"));
        c_.baseModifiee();
        return;
    }
    if (num < 0) {
        c_.signalerErreurBase();
        return;
    }
    // Each listed doctor gets an allowance row for the new laboratory. A failure here is reported,
    // but the laboratory stays added and laboAjoute is still emitted.
    std::vector<std::pair<QString, QString>> paires;
    for (const QString& m : c_.medecinsInscrits())
        paires.emplace_back(nom, m);
    if (!c_.base()->ajouterPassages(paires))
        c_.signalerErreurBase();
    c_.baseModifiee();
    emit laboAjoute(num);
}

bool AdministrationLabos::signalerRefus(const Ecriture& e, const QString& nom)
{
    // Only Faite returns false, and it skips the refresh, which the caller then does itself. Every
    // refused state is told and refreshed here.
    switch (e.etat()) {
    case Ecriture::Etat::Faite:
        return false;
    case Ecriture::Etat::Disparue:
        information(messageLaboDisparu(nom));
        break;
    case Ecriture::Etat::Renommee:
        information(QStringLiteral("Le laboratoire %1 a été renommé depuis un autre poste : rien n'a été modifié.\n\n"
                                   "La liste montre maintenant son nouveau nom ; recommencez si besoin.")
                        .arg(nom));
        break;
    case Ecriture::Etat::NomPris:
    // NomPris reaches this case from deletion; renaming tells it with its own message before
    // calling here.
    case Ecriture::Etat::Echec:
        c_.signalerErreurBase();
        break;
    }
    // What went meanwhile shows now.
    c_.baseModifiee();
    return true;
}

void AdministrationLabos::Renommer_Laboratoire()
{
    const auto num = c_.numLaboSelectionne();
    if (!c_.laboChoisi() || !num) {
        questionOk(QStringLiteral("Quel est le laboratoire à renommer ?"));
        return;
    }
    emit ficheAEcrire();
    const QString o = c_.laboSelectionne();
    const auto reponse = dialogues().saisir({QStringLiteral("Inscrire le nouveau nom"), QStringLiteral("Renommer"), o});
    if (!reponse)
        return;
    const QString r = reponse->trimmed().toUpper();
    // An empty answer or the same name writes nothing.
    if (r.isEmpty() || r == o)
        return;
    // Two laboratories under one name would be one for good: their visits and
    // allowances, which know their laboratory by its name, could no longer be told
    // apart. Names are compared as the store compares them.
    const auto pris = [&] {
        const QStringList labos = c_.labosInscrits();
        // The first test lets a rename that only changes what plier ignores, such as an older
        // "beta" becoming "BETA", through without counting the laboratory's own row as taken.
        return plier(r) != plier(o) &&
               std::any_of(labos.cbegin(), labos.cend(), [&](const QString& l) { return plier(l) == plier(r); });
    };
    if (pris()) {
        critique(messageNomPris(r));
        return;
    }
    QString erreurCopie;
    const Ecriture e = c_.base()->renommerLabo(*num, o, r, c_.copieAvantEcriture(&erreurCopie));
    // A non-empty copy error ends the command here: e is not examined and the lists are not
    // refreshed.
    if (!erreurCopie.isEmpty()) {
        c_.signalerSauvegardeManquee(erreurCopie);
        return;
    }
    if (e.etat() == Ecriture::Etat::NomPris) {
        critique(messageNomPris(r));
        c_.baseModifiee();
        return;
    }
    if (!signalerRefus(e, o))
        c_.baseModifiee();
}

void AdministrationLabos::Supprimer_Laboratoire(qint64 num, const QString& n)
{
    emit ficheAEcrire();
    // The default answer is No, so confirming deletion takes a deliberate choice.
    if (!question(QStringLiteral("Supprimer de la liste ") + n +
                      QStringLiteral(", et supprimer tous ses rendez vous ?"),
                  Reponse::Non))
        return;
    QString erreurCopie;
    const Ecriture e = c_.base()->supprimerLabo(num, n, c_.copieAvantEcriture(&erreurCopie));
    if (!erreurCopie.isEmpty()) {
        c_.signalerSauvegardeManquee(erreurCopie);
        return;
    }
    if (!signalerRefus(e, n))
        c_.baseModifiee();
}

QString messageLaboDisparu(const QString& nom)
{
    return QStringLiteral("Le laboratoire %1 n'existe plus : il a été supprimé depuis un autre poste.\n\n"
                          "Rien n'a été enregistré.")
        .arg(nom);
}

QString messageNomPris(const QString& nom)
{
    return QStringLiteral("Le nom %1 est déjà celui d'un autre laboratoire.\n\nDeux laboratoires ne peuvent pas "
                          "porter le même nom : choisissez-en un autre.")
        .arg(nom);
}

} // namespace calvora
