#pragma once
// Moving a practice between its store file and a PostgreSQL server database, through
// libpq: the same four tables, the same columns in the same positions, names compared
// ignoring letter case but not accents (an ICU collation, "fr-u-ks-level2", not
// deterministic), every value a bound parameter or a line of COPY data.
#include <QString>

namespace calvora {

// The connection string of a server store (host=… dbname=… user=…; the password comes
// from ~/.pgpass or the server's own authentication, never from this file).
inline const QString kFichierServeur = QStringLiteral("Serveur.cfg");

// Copies every row of the store file source (SQLite, or a Jet file of an older program)
// into the server database named by connexion, which must hold no table of Calvora yet:
// all or nothing, in one transaction; rows keep their numbers. *rapport says, in French,
// how many rows of each table were copied.
bool copierVersServeur(const QString& source, const QString& connexion, QString* rapport, QString* erreur);

// A new practice without rows on the server database named by connexion (which must
// hold no table of Calvora yet).
bool creerSurServeur(const QString& connexion, QString* erreur);

// Copies every row of the server database into a new SQLite store file destination
// (which must not exist), numbers kept; the file appears only once whole.
bool copierDepuisServeur(const QString& connexion, const QString& destination, QString* rapport, QString* erreur);

} // namespace calvora
