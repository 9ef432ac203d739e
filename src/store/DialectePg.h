#pragma once
// The store's statements as a PostgreSQL server runs them. The statements are written
// once, for SQLite; on a server the same text is rewritten: the name keys give way to
// the name columns themselves (compared there under an ICU collation that ignores
// letter case but not accents), the programs' SQL functions to the server's, the
// placeholders to $n, and every identifier is quoted (the server's tables keep the
// layout's mixed-case names).
#include <QByteArray>
#include <QStringList>

namespace calvora {

// The statement for the server. An INSERT gets RETURNING "Num", the row number SQLite
// gives by last_insert_rowid().
QByteArray traduirePourServeur(const QByteArray& sql);

// The collation of names on the server.
inline constexpr const char* kCollationServeur = "calvora_nocase";

// What a server store holds besides its tables, each statement safe to run again: the
// collation, the functions that stand for the programs' own, the indexes of the
// lookups.
QStringList objetsDuServeur();
// The mark the last of those objects leaves on the database: a database that lacks it
// was made by an earlier version and gets this version's objects at its next opening.
inline constexpr const char* kVersionObjets = "calvora-objets 8";
// The number of a mark ("calvora-objets N"); 0 for none or another text. A database
// marked by a later version keeps its objects: an earlier one does not put back its own.
int numeroObjets(const QString& marque);
// The indexes earlier versions made that this one no longer uses: dropped apart from the
// objects, without a lock others queue behind.
QStringList indexDesVersionsPrecedentes();
// The channel on which a commit that changed the visits, the laboratories or the
// allowances is told.
inline constexpr const char* kCanalVisites = "calvora_visites";
// The longest product list, in bytes, that the server's product search index holds; an
// index entry cannot pass about 2,700 bytes.
inline constexpr int kProduitIndexe = 1500;
// Empty when the server database's encoding is UTF-8, which its collation and the
// product search need (ICU folds nothing right in the single-byte ones); else the
// sentence saying what to do.
QString refusEncodage(const QString& base, const QString& encodage);

} // namespace calvora
