#pragma once
// The two directories: the program directory (executables, CheminBase.cfg, Vs.ini,
// the shipped empty store) and the data directory it names (the store and every data
// file), which may be a folder shared by several workstations.
#include <QString>
#include <optional>

namespace calvora {

inline const QString kFichierChemin = QStringLiteral("CheminBase.cfg");
inline const QString kBase = QStringLiteral("Quarvel.mdb");
inline const QString kBaseLivree = QStringLiteral("Copie de Quarvel.mdb");
// The store as it was before the last upgrade.
inline const QString kAncienneBase = QStringLiteral("Ancien_Quarvel.mdb");
// Scratch files of the conversion of a Jet store.
inline const QString kBaseJetLue = QStringLiteral("Quarvel.mdb.jet-lue");
inline const QString kBaseJetVide = QStringLiteral("Quarvel.mdb.jet-vide");
inline const QString kBaseJetConvertie = QStringLiteral("Quarvel.mdb.jet-convertie");
// The repair tool's files: the compacted store while it is written, and the store as
// it was before the last repair.
inline const QString kBaseCompactee = QStringLiteral("New.mdb");
inline const QString kAncienneBaseFendrel = QStringLiteral("ancien_Quarvel.mdb");
// A restore's copy, read in beside the store before it takes its place.
inline const QString kBaseRestauree = QStringLiteral("Quarvel.mdb.restauration");

// dossier + separator + nom.
QString cheminDans(const QString& dossier, const QString& nom);

// Where this workstation's own files (CheminBase.cfg, Vs.ini) live: the program
// directory when it can be written (a copy on a USB key, the build folder), otherwise
// (an installed program) the user's configuration folder for Calvora, the same for
// the three programs.
QString dossierDuPoste(const QString& repProgramme);
// The data folder a line of CheminBase.cfg names; a relative path is read against the
// folder holding the file (poste).
QString cheminInscrit(const QString& poste, const QString& ligne);
// The data folder CheminBase.cfg of the folder poste names: nothing when the file is
// absent, the empty text when it cannot be read or names nothing.
std::optional<QString> cheminDuFichierChemin(const QString& poste);
// The data directory a first run proposes: the program directory when it can be
// written, otherwise the user's data folder for Calvora (created).
QString repertoireDonneesParDefaut(const QString& repProgramme);

// Reads CheminBase.cfg of the program directory; on the first run (no file) shows the
// two first-run messages and writes the file with the program directory. Returns the
// data directory. A file that cannot be written is reported and the program directory
// is used for this run.
QString resoudreRepertoireDonnees(const QString& repProgramme);

enum class Installation {
    Rien,         // no shipped empty store
    Installee,    // the shipped empty store became Quarvel.mdb
    AMettreAJour, // both files present: a new release over an existing one
    Echec         // the rename failed (reported through *erreur)
};

// Puts the shipped empty store in place on the first installation. Both files are
// looked for in the program directory, whatever the data directory.
Installation installerBaseLivree(const QString& repProgramme, QString* erreur = nullptr);

// A shipped store waits in the program directory, to be installed or to upgrade the
// store (a directory that cannot be written ships its store for the first run only).
bool baseLivreeEnAttente(const QString& repProgramme);

// A complete new store file takes the place of the one in use, which is kept under the
// name ancienne (replacing an older one). The store in use is first kept (a hard link,
// or a copy where the file system has none), then the new file is renamed over it:
// there is never a moment without a store, and a process killed at any point leaves
// either the old store or the new one in place. The new file takes the permissions
// and group of the one it replaces. On failure the store in use is untouched,
// nouvelle is removed and *erreur says why.
bool mettreEnPlace(const QString& nouvelle, const QString& base, const QString& ancienne, QString* erreur = nullptr);

// What processes killed in the middle of a write left in the data directory: an
// unfinished compaction (New.mdb: the store itself was not touched), the scratch file
// of a kept store, scratch files of text rewrites older than a few minutes (a younger
// one may be another workstation's write in progress). Call it only while holding the
// store's lock, so that no repair is running. Returns what the user should be told,
// or the empty text.
QString nettoyerRestes(const QString& cheminBase);
// The folder Mirade imports into: its own when it can be written there (a program
// folder of the practice's own), else, installed, the user's data folder.
QString dossierDeMirade(const QString& repProgramme);
// Removes the unfinished rewrites of text files (a kill, a full disk) left in dossier.
void retirerBrouillons(const QString& dossier);

// Files created from now on by this process are readable and writable by the owner,
// and by the group too when the data folder is writable by its group (a folder shared
// by the practice's accounts); never by others.
void reglerMasqueDeCreation(const QString& cheminBase);
// The same rule for the files made in another folder while it lives (the data copied
// to a folder, the safety copies beside the store in use); the process's rule is put
// back after.
class MasqueDuDossier {
public:
    explicit MasqueDuDossier(const QString& dossier);
    ~MasqueDuDossier();
    MasqueDuDossier(const MasqueDuDossier&) = delete;
    MasqueDuDossier& operator=(const MasqueDuDossier&) = delete;

private:
    unsigned avant_;
};
// Gives a file that came from elsewhere (the shipped store, a file the engine made
// with its own default mode) the permissions of a file this process creates.
void donnerDroitsDeCreation(const QString& chemin);

// Why the store cannot be used, or the empty text when cheminBase holds a store file.
QString verifierRepertoireDonnees(const QString& cheminBase);

} // namespace calvora
