#include "store/Reparation.h"

#include "store/LecteurJet.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/ServeurPg.h"
#include "store/Store.h"
#include "store/Verrou.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace calvora {

namespace {

// Lines of the engine's check that only concern an index, which the compaction
// rebuilds from its table.
bool defautDIndex(const QString& ligne)
{
    return ligne.contains(QLatin1String("index"), Qt::CaseInsensitive);
}

// A line of the engine's check, told in French; the engine's words kept as a detail.
QString defautEnFrancais(const QString& ligne)
{
    static const QRegularExpression page(QStringLiteral("^(?:On tree )?[Pp]age (\\d+)"));
    static const QRegularExpression manque(QStringLiteral("^row (\\d+) missing from index (\\S+)"));
    static const QRegularExpression nombre(QStringLiteral("^wrong # of entries in index (\\S+)"));
    QString phrase;
    if (const auto m = manque.match(ligne); m.hasMatch())
        phrase = QStringLiteral("la ligne %1 manque dans l'index %2").arg(m.captured(1), m.captured(2));
    else if (const auto n = nombre.match(ligne); n.hasMatch())
        phrase = QStringLiteral("l'index %1 n'a pas le nombre de lignes de sa table").arg(n.captured(1));
    else if (const auto p = page.match(ligne); p.hasMatch())
        phrase = QStringLiteral("la page %1 du fichier est illisible").arg(p.captured(1));
    else
        phrase = QStringLiteral("un défaut de structure du fichier");
    return phrase + QStringLiteral(" (détail : %1)").arg(ligne);
}

// The store cannot even be opened: the check cannot run, and a repair, which starts by
// reading it, can do nothing for it (the engine's usual advice, to run this very
// repair, would send the user round in a circle).
QString nonOuverte(const QString& base, const QString& erreur)
{
    const QString e = erreur.toLower();
    if (e.contains(QStringLiteral("endommagée")) || e.contains(QLatin1String("malformed")) ||
        e.contains(QLatin1String("not a database")) || e.contains(QLatin1String("corrupt"))) {
        // The engine's own words only: the sentence around them is for the main program.
        const qsizetype i = erreur.indexOf(QStringLiteral("(détail : "));
        const QString detail = i < 0 ? erreur : erreur.mid(i + 10).chopped(erreur.endsWith(QLatin1Char(')')) ? 1 : 0);
        return QStringLiteral("La base %1 est endommagée au point de ne pas pouvoir être ouverte (fichier coupé ou "
                              "abîmé) : la réparation ne peut rien en relire.\n\nRemettez à sa place une copie de "
                              "sauvegarde (dossier %2 des données) ou %3, puis recommencez.\n\nDétail : %4")
            .arg(QDir::toNativeSeparators(base), kDossierSauvegardes, kAncienneBaseFendrel, detail);
    }
    return QStringLiteral("La base %1 ne peut pas être ouverte :\n%2").arg(QDir::toNativeSeparators(base), erreur);
}

ResultatReparation reparerSurServeur(const QString& connexion, const std::function<void(const QString&)>& dire)
{
    ResultatReparation r;
    r.surServeur = true;
    QString erreur;
    dire(QStringLiteral("Réparer"));
    auto store = Store::ouvrirServeur(connexion, &erreur);
    if (!store) {
        r.message = erreur;
        return r;
    }
    if (!store->reconstruireIndex()) {
        r.message = QStringLiteral("Le serveur n'a pas pu reconstruire les index de la base :\n") + store->derniereErreur();
        return r;
    }
    dire(QStringLiteral("Compacter"));
    if (!store->nettoyerServeur()) {
        r.message = QStringLiteral("Le serveur n'a pas pu nettoyer les tables de la base :\n") + store->derniereErreur();
        return r;
    }
    r.etat = ResultatReparation::Etat::Terminee;
    r.message = QStringLiteral("La base de données est sur un serveur (%1) : le serveur a reconstruit ses index "
                               "(REINDEX) et nettoyé ses tables (VACUUM).")
                    .arg(store->description());
    return r;
}

} // namespace

ResultatReparation reparerEtCompacterBase(const QString& cheminBase, const std::function<void(const QString&)>& etape)
{
    using Etat = ResultatReparation::Etat;
    ResultatReparation r;
    const auto dire = [&](const QString& e) {
        if (etape)
            etape(e);
    };
    QString erreur;
    const QString serveur = connexionDuRepertoire(cheminBase, &erreur);
    if (!erreur.isEmpty()) {
        r.message = erreur;
        return r;
    }
    if (!serveur.isEmpty())
        return reparerSurServeur(serveur, dire);
    const QString base = cheminDans(cheminBase, kBase);
    const QString nouvelle = cheminDans(cheminBase, kBaseCompactee);
    const QString ancienne = cheminDans(cheminBase, kAncienneBaseFendrel);

    // Every step writes in the data folder (its lock, the safety copy, the compacted
    // copy): a folder this workstation may only read is said at once, by its name,
    // rather than through whichever of those files fails first.
    if (QFileInfo(cheminBase).isDir() && !QFileInfo(cheminBase).isWritable()) {
        r.message = QStringLiteral("Le dossier des données %1 est en lecture seule depuis ce poste, et la réparation "
                                   "doit y écrire une copie de sécurité et la base compactée : demandez le droit d'y "
                                   "écrire, puis recommencez.")
                        .arg(QDir::toNativeSeparators(cheminBase));
        return r;
    }
    // Replacing the file under a running main program would leave it writing to the
    // old one (or failing every write): every main program must be closed first.
    std::unique_ptr<VerrouBase> verrou;
    switch (VerrouBase::prendre(cheminBase, VerrouBase::Mode::Exclusif, &verrou, &erreur)) {
    case VerrouBase::Resultat::Pris:
        break;
    case VerrouBase::Resultat::Occupe:
        r.etat = Etat::Occupee;
        r.message = QStringLiteral("La base de données est ouverte par Calvora, sur ce poste ou sur un autre.\n\n"
                                   "Fermez Calvora (et Mirade) sur tous les postes, celui-ci compris, puis "
                                   "recommencez.");
        return r;
    case VerrouBase::Resultat::Impossible:
        r.message = QStringLiteral("Le fichier %1, qui réserve la base pendant la réparation, n'a pas pu être ouvert :\n%2")
                        .arg(QDir::toNativeSeparators(cheminDans(cheminBase, kFichierVerrou)),
                             expliquerErreur(erreur, cheminDans(cheminBase, kFichierVerrou)));
        return r;
    }

    if (formatBase(base) == FormatBase::Jet) {
        r.message = QStringLiteral("La base %1 est au format Access (Jet) d'un ancien programme : démarrez d'abord "
                                   "Calvora, qui la convertira ; la réparation pourra se faire ensuite.")
                        .arg(QDir::toNativeSeparators(base));
        return r;
    }
    dire(QStringLiteral("Réparer"));
    auto store = Store::ouvrir(base, &erreur);
    if (!store) {
        r.message = nonOuverte(base, erreur);
        return r;
    }
    const QStringList defauts = store->verifierIntegrite().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto endommagee = [&](QStringList lignes) {
        // The engine's header lines ("*** in database main ***") say nothing of the
        // damage itself.
        lignes.removeIf([](const QString& l) { return l.startsWith(QLatin1String("***")); });
        r.etat = Etat::Endommagee;
        r.message = QStringLiteral("La base %1 est endommagée au-delà de ce que la réparation peut corriger "
                                   "(%2 défaut(s) relevé(s) par le contrôle de la base).\n\n"
                                   "Remettez une copie de sauvegarde de Quarvel.mdb (ou %3), puis recommencez.\n\n"
                                   "Premier défaut : %4")
                        .arg(QDir::toNativeSeparators(base))
                        .arg(lignes.size())
                        .arg(kAncienneBaseFendrel, defautEnFrancais(lignes.value(0)));
        return r;
    };
    // The check names an index for some of its findings only (a damaged index page is
    // "page N" of no table in its words): what decides is whether every table reads
    // whole, since then the rebuild from the tables loses nothing.
    const bool indexNommes = std::all_of(defauts.begin(), defauts.end(), defautDIndex);
    if (!indexNommes && !store->tablesLisiblesEntieres())
        return endommagee(defauts);

    store.reset();
    // A safety copy before the file is replaced.
    if (!faireSauvegarde(cheminBase, nullptr, &erreur)) {
        r.message = erreur;
        return r;
    }
    store = Store::ouvrir(base, &erreur);
    if (!store) {
        r.message = nonOuverte(base, erreur);
        return r;
    }
    dire(QStringLiteral("Compacter"));
    QFile::remove(nouvelle);
    // Pages the engine cannot place in any table are left behind with the indexes: the
    // new file is made from the tables' rows.
    if (!(indexNommes ? store->compacterVers(nouvelle) : store->recopierTablesVers(nouvelle))) {
        r.message = QStringLiteral("La base n'a pas pu être compactée :\n") + store->derniereErreur();
        QFile::remove(nouvelle);
        return r;
    }
    store.reset();
    // The compaction copies index pages as they are: damaged ones are rebuilt from
    // their tables in the copy, and the copy is checked before it may take the
    // store's place.
    dire(QStringLiteral("Vérifier"));
    auto compactee = Store::ouvrir(nouvelle, &erreur);
    if (!compactee) {
        // Nothing says the store is damaged: the copy was not read back.
        QFile::remove(nouvelle);
        r.message = QStringLiteral("La base compactée n'a pas pu être relue :\n%1\n\nVérifiez l'accès au dossier des "
                                   "données, puis recommencez la réparation.")
                        .arg(erreur);
        return r;
    }
    if (!defauts.isEmpty() && !compactee->reconstruireIndex())
        erreur = compactee->derniereErreur();
    // The counts by month are drawn from the visits, as an index is: counted again,
    // they are right even where a damaged page had lost some of them.
    if (!compactee->recompterVisitesParMois()) {
        const QString e = compactee->derniereErreur();
        compactee.reset();
        QFile::remove(nouvelle);
        r.message = QStringLiteral("Les visites de la base compactée n'ont pas pu être recomptées par mois :\n%1\n\n"
                                   "Votre base de données n'a pas été remplacée. Vérifiez la place libre sur le disque "
                                   "et l'accès au dossier des données, puis recommencez la réparation.")
                        .arg(e);
        return r;
    }
    const QString restants = compactee->verifierIntegrite();
    compactee.reset();
    if (!restants.isEmpty()) {
        QFile::remove(nouvelle);
        return endommagee(restants.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    }
    if (!mettreEnPlace(nouvelle, base, ancienne, &erreur)) {
        r.message = erreur;
        return r;
    }
    r.etat = Etat::Terminee;
    r.indexReconstruits = !defauts.isEmpty();
    return r;
}

} // namespace calvora
