#pragma once
// Safety copies of the store, made before every command that removes or replaces data
// and on request: consistent copies made under the store's read lock (another
// workstation may be writing), in the folder Sauvegardes of the data directory, named
// by date and time, the last 20 kept.
#include <QString>
#include <QStringList>

namespace calvora {

inline const QString kDossierSauvegardes = QStringLiteral("Sauvegardes");
inline constexpr int kSauvegardesGardees = 20;

// Copies the store of the data directory; the copy's path in *copie. False (with
// *erreur in French) when no copy could be made.
// source copied into cible (a new file) under one read lock: a copy of one moment even
// while another workstation writes.
bool copierEnLigne(const QString& source, const QString& cible, QString* erreur = nullptr);

// elaguer false keeps every copy there is (the restore's own copy: the copy being put
// back, or any other, must not go for it).
bool faireSauvegarde(const QString& cheminBase, QString* copie = nullptr, QString* erreur = nullptr,
                     bool elaguer = true);

// The copies kept, newest first (full paths).
QStringList sauvegardes(const QString& cheminBase);

// Puts a copy back in place of the store, by one rename, after a copy of the store as
// it is now. The copy is read, and checked to be a store of the program, before
// anything is copied or replaced; it stays among the copies, and so does every other.
// The caller has closed its own connection and holds the store alone.
bool restaurerSauvegarde(const QString& cheminBase, const QString& copie, QString* erreur = nullptr);

} // namespace calvora
