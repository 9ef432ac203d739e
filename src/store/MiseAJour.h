#pragma once
// Carrying an existing store into the empty store shipped with a new release.
#include "store/RepertoireDonnees.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace calvora {

// The upgraded store, complete, waiting to take the place of the store in use.
inline const QString kBaseMiseAJour = QStringLiteral("Quarvel.mdb.maj");
// The shipped store once an upgrade has taken it: its presence says that an upgrade
// was started and not finished.
inline const QString kBaseLivreeEnCours = QStringLiteral("Copie de Quarvel.mdb.en-cours");

// Copies every row of source (the store in use) into a copy of the shipped empty store,
// column by column by position (Num excepted: the new store numbers the rows again):
// Labo 1-14, Passage 1-5, Visite 1-6, and Produit 1-5 when the source has a table named
// exactly "Produit". The result is written to destination, which must not exist.
// Nothing else is touched; on failure destination is removed and *erreur says why.
bool copierDansBaseLivree(const QString& source, const QString& baseLivree, const QString& destination,
                          QString* erreur = nullptr);

// Rows per table of the practice's data (Labo, Passage, Visite, then Produit when the
// store has it), in that order.
using LignesParTable = std::vector<std::pair<QString, qint64>>;

// What base holds now; none (with *erreur) when it cannot be read.
std::optional<LignesParTable> compterLignes(const QString& base, QString* erreur = nullptr);

// Brings a legacy store (tables without Num, other column order) into base, all or
// nothing, then writes every telephone of the laboratory table as pairs of digits. The
// rows are added to those base holds. *importees (when given) says how many rows each
// table received, as committed. ancienne must read as the older program's layout and
// base as a store of the program, or nothing is done (*erreur says what the file is).
// avantDEcrire (a safety copy) runs once both are read and checked, before the first
// write; false from it stops the import there, *erreur left to it.
bool importerBaseAncienne(const QString& ancienne, const QString& base, QString* erreur = nullptr,
                          LignesParTable* importees = nullptr, const std::function<bool()>& avantDEcrire = {});

// The whole upgrade, in steps that a start can recognise and finish if the process
// dies between two of them:
//   1. the rows are copied into Quarvel.mdb.maj (written aside, renamed when whole);
//   2. the shipped store is taken out of the way (renamed ...en-cours): if it cannot
//      be, nothing more is done, since it would make every start upgrade again;
//   3. Quarvel.mdb.maj takes the place of the store in use by one rename over it, the
//      store in use kept as Ancien_Quarvel.mdb;
//   4. the shipped store is removed.
bool Mettre_A_Jour_Base(const QString& repProgramme, const QString& cheminBase, QString* erreur = nullptr);

// The name the Jet file that was the store is kept under once converted:
// Ancien_Quarvel_Access.mdb, or a numbered name, so that it never replaces an earlier
// copy and no upgrade or repair replaces it (they keep theirs as Ancien_Quarvel.mdb).
QString nomJetGarde(const QString& cheminBase);

// Carries a Quarvel.mdb of the data directory that is a Jet file (an older program's
// store) into a new SQLite store made from the schema, rows by position as the upgrade
// carries them; the new store takes its place by one rename, the Jet file kept under
// nomJetGarde(). Nothing is touched until the new store is whole; *garde says where the
// Jet file went.
bool convertirBaseJet(const QString& cheminBase, QString* garde, QString* erreur = nullptr);

// Whether a start in this data directory would replace the store: an upgrade to
// finish, a Jet store to convert, a shipped store to upgrade it with. The start does
// it only while no other workstation has the store open.
bool remplacementAuDemarrage(const QString& repProgramme, const QString& cheminBase);

// What a start finds after an upgrade interrupted by a crash: the step is finished or
// undone. Returns what was done, in French, or the empty text when there was nothing;
// false (with *erreur) when the leftovers could not be dealt with.
bool reprendreMiseAJour(const QString& repProgramme, const QString& cheminBase, QString* compteRendu,
                        QString* erreur = nullptr);

} // namespace calvora
