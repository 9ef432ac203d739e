#pragma once
// Carrying an existing store into the empty store shipped with a new release.
#include <QString>

namespace calvora {

inline const QString kAncienneBase = QStringLiteral("Ancien_Quarvel.mdb");

// Copies every row of source (the store in use) into a copy of the shipped empty store,
// column by column by position (Num excepted: the new store numbers the rows again):
// Labo 1-14, Passage 1-5, Visite 1-6, and Produit 1-5 when the source has a table named
// exactly "Produit". The result is written to destination, which must not exist.
// Nothing else is touched; on failure destination is removed and *erreur says why.
bool copierDansBaseLivree(const QString& source, const QString& baseLivree, const QString& destination,
                          QString* erreur = nullptr);

// Brings a legacy store (tables without Num, other column order) into base, all or
// nothing, then writes every telephone of the laboratory table as pairs of digits.
bool importerBaseAncienne(const QString& ancienne, const QString& base, QString* erreur = nullptr);

// The whole upgrade once the rows are copied: Ancien_Quarvel.mdb replaced by the store
// in use, the upgraded store put in its place, the shipped empty store consumed.
// Until the copy has fully succeeded, neither the store in use nor the shipped store
// is touched.
bool Mettre_A_Jour_Base(const QString& repProgramme, const QString& cheminBase, QString* erreur = nullptr);

} // namespace calvora
