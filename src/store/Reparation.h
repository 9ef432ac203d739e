#pragma once
// Repair and compaction of the store of a data directory, as the repair tool runs it.
#include <QString>
#include <functional>

namespace calvora {

struct ResultatReparation {
    enum class Etat {
        Terminee,   // Quarvel.mdb compacted, the previous file kept as ancien_Quarvel.mdb
        Occupee,    // a main program has the store open: nothing was touched
        Endommagee, // damage a rebuild cannot mend: nothing was touched
        Echec       // the store could not be read or written: nothing was touched
    };
    Etat etat = Etat::Echec;
    bool indexReconstruits = false; // the only damage was to indexes, rebuilt in the copy
    bool surServeur = false;        // a server store: the server rebuilt its indexes and cleaned its tables
    QString message;                // French, for Occupee, Endommagee and Echec
};

// The engine has no repair in place. The store is compacted into New.mdb, whose
// indexes are rebuilt from the tables when the check found them damaged, so a store
// whose only damage is an index comes out sound; damage to the tables themselves is refused, the file left for a backup to
// replace. Quarvel.mdb is replaced only by a complete, checked New.mdb. etape is
// told "Réparer", then "Compacter", then "Vérifier" while the copy is read back. A store on a server (Serveur.cfg) is the server's
// to check: its indexes are rebuilt (REINDEX) and its tables cleaned (VACUUM) in place,
// while other workstations may go on working.
ResultatReparation reparerEtCompacterBase(const QString& cheminBase,
                                          const std::function<void(const QString&)>& etape = {});

} // namespace calvora
