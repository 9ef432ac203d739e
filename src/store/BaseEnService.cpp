/*
 * Keeps the data folder, the open store and this program's shared lock together, and routes every
 * operation on them through one object. commencer sets the folder and drops what was held; ouvrir
 * or basculerVers then fill store_, and prendrePart fills verrou_. Commands that replace or repair
 * the store first let go of the store and the share. restaurer takes them back afterwards through
 * partager and reprendre. ecrireApresSauvegarde keeps a safety copy only when the write succeeded.
 */
#include "store/BaseEnService.h"

#include "common/Erreurs.h"

#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/ServeurPg.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>

namespace calvora {

BaseEnService::BaseEnService() = default;
BaseEnService::~BaseEnService() = default;

QString BaseEnService::fichier(const QString& nom) const
{
    return cheminDans(dossier_, nom);
}

bool BaseEnService::surServeur() const
{
    // False both when no store is open and when the open one is a file.
    return store_ && store_->surServeur();
}

void BaseEnService::commencer(const QString& dossier)
{
    // The store is closed before the share it was opened under is let go.
    store_.reset();
    verrou_.reset();
    dossier_ = dossier;
    reglerMasqueDeCreation(dossier_);
}

VerrouBase::Resultat BaseEnService::prendreSeul(std::unique_ptr<VerrouBase>* seul) const
{
    return VerrouBase::prendre(dossier_, VerrouBase::Mode::Exclusif, seul);
}

VerrouBase::Resultat BaseEnService::prendrePart(int attenteMs)
{
    // A share already held returns at once without waiting, so a second one is never taken.
    if (verrou_)
        return VerrouBase::Resultat::Pris;
    return VerrouBase::prendre(dossier_, VerrouBase::Mode::Partage, &verrou_, nullptr, attenteMs);
}

bool BaseEnService::ouvrir(const QString& connexion, QString* erreur)
{
    // On failure store_ becomes null, so a store opened earlier is dropped as well.
    store_ = connexion.isEmpty() ? Store::ouvrir(fichier(kBase), erreur) : Store::ouvrirServeur(connexion, erreur);
    return store_ != nullptr;
}

void BaseEnService::fermer()
{
    store_.reset();
}

void BaseEnService::reprendre()
{
    prendrePart();
    // The store is reopened whatever prendrePart returned; if the file does not open, store_ stays
    // null.
    if (!store_)
        store_ = Store::ouvrir(fichier(kBase));
}

std::unique_ptr<VerrouBase> BaseEnService::tenirSeul()
{
    // The own share goes first: the exclusive lock would otherwise find this process's share and
    // be refused.
    verrou_.reset();
    std::unique_ptr<VerrouBase> seul;
    if (prendreSeul(&seul) == VerrouBase::Resultat::Pris)
        return seul;
    // Refused: the share is taken back so the program is as before, and null tells the caller the
    // store is held elsewhere.
    prendrePart();
    return nullptr;
}

void BaseEnService::partager(std::unique_ptr<VerrouBase>& seul)
{
    seul.reset();
    prendrePart();
}

BaseEnService::Bascule BaseEnService::basculerVers(const QString& dossier)
{
    // The copied store is held as every workstation holds the store it works on, so
    // that a repair or a restore on another workstation waits for it.
    std::unique_ptr<VerrouBase> verrou;
    if (VerrouBase::prendre(dossier, VerrouBase::Mode::Partage, &verrou) == VerrouBase::Resultat::Occupe)
        return Bascule::EnReparation;
    auto copie = Store::ouvrir(cheminDans(dossier, kBase));
    // A non-empty integrity report counts as unsound; on each refusal the object is unchanged, and
    // the new lock is released on return.
    if (!copie || !copie->verifierIntegrite().isEmpty())
        return Bascule::Malsaine;
    // Store, share and folder switch together, only once every check has passed.
    store_ = std::move(copie);
    verrou_ = std::move(verrou);
    dossier_ = dossier;
    return Bascule::Faite;
}

void BaseEnService::basculerDossierVers(const QString& dossier)
{
    dossier_ = dossier;
}

bool BaseEnService::faireSauvegarde(QString* copie, QString* erreur) const
{
    // The mask lives for the whole copy, so the copy file is made under the folder's rule.
    const MasqueDuDossier masque(dossier_);
    return calvora::faireSauvegarde(dossier_, copie, erreur);
}

bool BaseEnService::ecrireApresSauvegarde(
    const std::function<bool(const std::function<bool()>& copieAvant)>& ecrire, QString* copie, QString* erreur)
{
    QString faite;
    // The copy is made only when ecrire calls copieAvant, so faite stays empty if ecrire refuses
    // before its first write.
    const bool ok = ecrire([&] { return faireSauvegarde(&faite, erreur); });
    // Example: an import checks its source, calls copieAvant (faite set), then fails. The copy is
    // removed and *copie ends empty.
    if (!ok && !faite.isEmpty()) {
        // Nothing was written: the copy holds what the store still holds.
        QFile::remove(faite);
        faite.clear();
    }
    if (copie)
        *copie = faite;
    return ok;
}

bool BaseEnService::importerAncienne(const QString& ancienne, LignesParTable* importees, QString* copie,
                                     QString* erreur)
{
    QString pourquoi;
    // A share already held counts as Pris without a new attempt; a share taken here stays in
    // verrou_ after the import.
    switch (verrou_ ? VerrouBase::Resultat::Pris
                    : VerrouBase::prendre(dossier_, VerrouBase::Mode::Partage, &verrou_, &pourquoi)) {
    case VerrouBase::Resultat::Pris:
        break;
    case VerrouBase::Resultat::Occupe:
        if (erreur)
            *erreur = QStringLiteral("La base de données %1 est en cours de réparation, de restauration, de mise à "
                                     "jour ou de copie, sur ce poste ou sur un autre : attendez la fin de cette "
                                     "opération, puis recommencez.")
                          .arg(QDir::toNativeSeparators(fichier(kBase)));
        return false;
    case VerrouBase::Resultat::Impossible:
        if (erreur)
            *erreur = QStringLiteral("Le fichier %1, qui signale aux autres programmes que la base est en service, "
                                     "n'a pas pu être ouvert. %2")
                          .arg(QDir::toNativeSeparators(fichier(kFichierVerrou)),
                               expliquerErreur(pourquoi, fichier(kFichierVerrou)));
        return false;
    }
    return ecrireApresSauvegarde(
        [&](const std::function<bool()>& copieAvant) {
            return importerBaseAncienne(ancienne, fichier(kBase), erreur, importees, copieAvant);
        },
        copie, erreur);
}

ResultatReparation BaseEnService::reparer(const std::function<void(const QString&)>& etape)
{
    // The repair holds the store alone: this program's own share would make it refuse.
    fermer();
    verrou_.reset();
    return reparerEtCompacterBase(dossier_, etape);
}

QString BaseEnService::dossierSauvegardes() const
{
    return fichier(kDossierSauvegardes);
}

QStringList BaseEnService::sauvegardes() const
{
    return calvora::sauvegardes(dossier_);
}

BaseEnService::Remplacement BaseEnService::restaurer(const QString& copie, QString* erreur)
{
    // The store is replaced: no workstation may be using it, this one included.
    fermer();
    auto seul = tenirSeul();
    const bool tenue = seul != nullptr;
    bool fait = false;
    if (tenue) {
        const MasqueDuDossier masque(dossier_);
        fait = restaurerSauvegarde(dossier_, copie, erreur);
    }
    // Runs on every path; with a null seul it only takes the share back.
    partager(seul);
    // After a successful restore the store stays closed; only a failed or refused one is reopened.
    if (!fait)
        reprendre();
    // tenue and fait give Fait; tenue without fait gives Echec; without tenue fait stays false,
    // giving OuverteAilleurs.
    return fait ? Remplacement::Fait : tenue ? Remplacement::Echec : Remplacement::OuverteAilleurs;
}

bool BaseEnService::copierVersServeur(const QString& connexion, QString* rapport, QString* erreur) const
{
    return calvora::copierVersServeur(fichier(kBase), connexion, rapport, erreur);
}

} // namespace calvora
