#pragma once
// The two directories: the program directory (executables, CheminBase.cfg, Vs.ini,
// the shipped empty store) and the data directory it names (the store and every data
// file), which may be a folder shared by several workstations.
#include <QString>

namespace calvora {

inline const QString kFichierChemin = QStringLiteral("CheminBase.cfg");
inline const QString kBase = QStringLiteral("Quarvel.mdb");
inline const QString kBaseLivree = QStringLiteral("Copie de Quarvel.mdb");

// dossier + separator + nom.
QString cheminDans(const QString& dossier, const QString& nom);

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

// A complete new store file takes the place of the one in use, which is kept under the
// name ancienne (replacing an older one). On failure the store in use is in place
// again, nouvelle is removed and *erreur says why.
bool mettreEnPlace(const QString& nouvelle, const QString& base, const QString& ancienne, QString* erreur = nullptr);

// Why the store cannot be used, or the empty text when cheminBase holds a store file.
QString verifierRepertoireDonnees(const QString& cheminBase);

} // namespace calvora
