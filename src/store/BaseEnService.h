#pragma once
// The store this program works on, said in one place, and the one door through which
// every program of the practice (Quarvel, Fendrel, Mirade) reaches it: the store itself (a file or a
// server database), this program's share of it (the lock every running program holds,
// so that a repair or a restore elsewhere waits), and the folder of its files
// (Quarvel.mdb, Medecin.ini, Medoc.txt, each doctor's absences and caps files, the
// safety copies). That folder is the data directory from the start; after "Copier et
// déplacer", the folder the data were copied to, until the program restarts. Nothing
// else keeps its own idea of it: the safety copies, the restore, the copy to a server,
// the text files and the lock all ask here, and only this object opens, lets go of,
// takes back and switches the store and its lock. No widgets, no messages: the callers
// say what happened. The safeguards of the practice's data belong to this door, not to
// its callers: the files made under the data folder's rule (commencer), the share of the
// lock every program holds while it works on the store, the safety copy made once a
// command is certain to write (and taken back when it wrote nothing), and the look at
// what a file is before it is read as a store.
#include "store/MiseAJour.h"
#include "store/Reparation.h"
#include "store/Verrou.h"

#include <functional>

#include <QString>
#include <QStringList>
#include <memory>

namespace calvora {

class Store;

class BaseEnService {
public:
    BaseEnService();
    ~BaseEnService();
    BaseEnService(const BaseEnService&) = delete;
    BaseEnService& operator=(const BaseEnService&) = delete;

    // The folder of the store and of the data files.
    const QString& dossier() const { return dossier_; }
    // A data file of that folder by its name.
    QString fichier(const QString& nom) const;
    // The store in use; null before the start has opened it, and while it is let go.
    Store* store() const { return store_.get(); }
    bool surServeur() const;

    // The start: the data directory, before anything reads or holds it. What was held
    // before is let go. Every file this process makes from then on (its lock, safety
    // copies, text files) is for the owner alone, or for the folder's group when the
    // folder is shared by it; never for other accounts, whatever the user's umask.
    void commencer(const QString& dossier);
    // The store of the folder held alone, by *seul while it lives, without waiting; this
    // program's own share is not let go (a start has none yet).
    VerrouBase::Resultat prendreSeul(std::unique_ptr<VerrouBase>* seul) const;
    // This program's share of the store of the folder, as every running program holds,
    // waited for up to attenteMs; Pris at once when it is held already.
    VerrouBase::Resultat prendrePart(int attenteMs = 0);
    bool aSaPart() const { return verrou_ != nullptr; }
    // This program's share let go: the data are about to be copied over the store it
    // holds (reprendre() takes it back).
    void rendrePart() { verrou_.reset(); }
    // Opens the store: the server database connexion names, or else Quarvel.mdb of the
    // folder. False with *erreur (the engine's text).
    bool ouvrir(const QString& connexion, QString* erreur = nullptr);
    // The store closed (its share kept): the window closes, or the file is about to be
    // copied or replaced.
    void fermer();
    // What fermer() and a command let go of taken back: the share, then the store of the
    // folder (none when it does not open: the next command says so).
    void reprendre();

    // The store of the folder held alone while the result lives, this program's own
    // share let go first: a command that replaces it or must be the only one to write.
    // Null, the share taken back, while Calvora works on it elsewhere.
    std::unique_ptr<VerrouBase> tenirSeul();
    // Back to a share of the store, as every running program holds.
    void partager(std::unique_ptr<VerrouBase>& seul);

    // The data were copied to dossier: the program moves to the store copied there,
    // holding its share of it, and to that folder's files, when the copy reads as a
    // sound store; otherwise nothing changes.
    enum class Bascule { Faite, EnReparation, Malsaine };
    Bascule basculerVers(const QString& dossier);
    // A store on a server stays in service: only the folder of the files changes (to the
    // folder the files were copied to, which names the same server).
    void basculerDossierVers(const QString& dossier);

    // A safety copy of the store file in Sauvegardes/ of the folder, made as every file
    // of that folder is; the copy's path in *copie. False with *erreur, in French.
    bool faireSauvegarde(QString* copie, QString* erreur) const;
    QString dossierSauvegardes() const;
    // A command that writes the whole store in one go (all or nothing: an upgrade, an
    // import), after a safety copy. ecrire gets the moment to make the copy
    // (copieAvant): once it has read and checked what it writes, before its first
    // write, so that a refused command makes none. A failed command wrote nothing: its
    // copy is taken back, and pushes no older copy out. *copie: the copy kept.
    bool ecrireApresSauvegarde(const std::function<bool(const std::function<bool()>& copieAvant)>& ecrire,
                               QString* copie, QString* erreur);
    // The store of an older program (Ostrel.mdb, a file or an Access one) imported into
    // the store of the folder, under this program's share of it (taken here when not
    // held: refused while a repair, a restore, an upgrade or a data copy holds the store,
    // *erreur saying so), after a safety copy. *importees: the rows written per table.
    bool importerAncienne(const QString& ancienne, LignesParTable* importees, QString* copie, QString* erreur);
    // Repair and compaction of the store of the folder, which holds it alone from its
    // check to the rename over it (see reparerEtCompacterBase).
    ResultatReparation reparer(const std::function<void(const QString&)>& etape = {});
    // The copies kept, newest first.
    QStringList sauvegardes() const;
    // The store replaced by the safety copy, after a copy of it as it is now: the store
    // let go, held alone for the replacement, then shared again; taken back as it was
    // when it could not be replaced (*erreur, in French, says why, unless OuverteAilleurs).
    enum class Remplacement { Fait, OuverteAilleurs, Echec };
    Remplacement restaurer(const QString& copie, QString* erreur);
    // Every row of the store file copied into the empty server database connexion
    // names; *rapport says, in French, how many of each table. A file that is not a
    // store of the program is refused before the server is touched.
    bool copierVersServeur(const QString& connexion, QString* rapport, QString* erreur) const;

private:
    QString dossier_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<VerrouBase> verrou_;
};

} // namespace calvora
