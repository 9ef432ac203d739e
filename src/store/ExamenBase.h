#pragma once
// What a file that claims to be a store really is, read from its tables' columns before
// any row of it is read as data. The rows of the practice's stores are copied column by
// column by position (the upgrade, the import of an older store, the copy to a server):
// a file of another layout would go through without an error, each value landing in the
// wrong column (a laboratory named "1", visits whose doctor is a laboratory). Every path
// that reads a file as a store asks here first.
#include <QString>

namespace calvora {

enum class GenreBase {
    Calvora,  // Labo, Visite and Passage with the program's columns, Num first
    Ancienne, // the older program's Ostrel.mdb: Labo (14 columns), Passage (5), Visite (7), no Num
    Autre     // neither (another program's file, a table missing or cut down)
};

struct ExamenBase {
    GenreBase genre = GenreBase::Autre;
    // For Autre, in French: what does not fit ("la table Visite n'a pas de colonne Heure").
    QString detail;
    // The file could not be read at all (not an SQLite file, damaged): detail says why.
    bool illisible = false;
};

// An SQLite file, only read. parPosition: the program's layout is recognised by Num in
// first place and the number of columns only (a store an Access program wrote, whose
// columns may be named otherwise); otherwise the program's column names are required too.
ExamenBase examinerBase(const QString& cheminSqlite, bool parPosition = false);

// Why a file offered as a store of the layout attendu (Calvora, or Ancienne: the older
// program's Ostrel.mdb) is refused, in French, naming the file as the user knows it and
// what it is.
QString refusBase(const QString& nomFichier, const ExamenBase& e, GenreBase attendu);

} // namespace calvora
