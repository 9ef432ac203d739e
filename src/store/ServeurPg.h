#pragma once
// Moving a practice between its store file and a PostgreSQL server database, the file read
// and written through its own statements, the server through the PostgreSQL engine's bare
// connection (LienServeur.h): the same four tables, the same columns in the same
// positions, names compared ignoring letter case but not accents (an ICU collation,
// "fr-u-ks-level2", not deterministic), every value a bound parameter or a line of COPY
// data.
#include "store/Store.h"

#include <QString>
#include <memory>

namespace calvora {

// The connection string of a server store (host=… dbname=… user=…; the password comes
// from ~/.pgpass or the server's own authentication, never from this file).
inline const QString kFichierServeur = QStringLiteral("Serveur.cfg");

class Store;

// The connection string that Serveur.cfg in the data directory holds: empty when the
// practice keeps its store in Quarvel.mdb (no such file). *erreur, a French sentence,
// when the file is there but cannot be used: unreadable, empty, or holding a password
// (a secret kept in the clear in a shared folder).
QString connexionDuRepertoire(const QString& cheminBase, QString* erreur);

// Whether a connection string gives a password, in any form libpq reads (password=…,
// a URI's user:password@ or its ?password=…): one that would end up in Serveur.cfg,
// in the clear in a shared folder.
bool contientMotDePasse(const QString& connexion);

// What the user is told of a connection typed with a password: where it goes instead.
QString refusMotDePasse();

// The practice's store of a data directory: the server database Serveur.cfg names, else
// Quarvel.mdb. Null with *erreur, a French sentence.
std::unique_ptr<Store> ouvrirBaseDuRepertoire(const QString& cheminBase, QString* erreur,
                                              Store::Format format = Store::Format::Exige);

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
