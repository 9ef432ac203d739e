#pragma once
// What the store's own files share and no one else sees: the statement object, the
// settings of every connection, and the helpers of its readers.
#include "store/Requete.h"
#include "store/Store.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace calvora {

// The mark, in place of its digest, of an event whose visit was purged with its year:
// its note is kept so that no look at the calendar takes it for a visit deleted.
inline const QString kEvenementPurge = QStringLiteral("purgée");

// How long a statement waits for another workstation's lock (Store::reglerAttenteMaximale),
// and who is told when that wait lasts (Store::surAttenteLongue).
extern int g_attenteMaximale;
extern std::function<void(bool)> g_signalAttente;
// Each statement run on a store file is told to it, with its plan (Store::observerPlans).
extern Store::ObservateurPlans g_observateurPlans;

// A table of the layout as the schema declares it: its columns by position (Num first),
// without the name keys the store file keeps for its indexes; which of them compare
// names (NOCASE in the store file, the ICU collation on the server); and which have a
// name key in the store file.
struct TableDuSchema {
    QString nom;
    QStringList colonnes;
    QList<bool> noms;
    QList<bool> cles;
};
std::vector<TableDuSchema> tablesDuSchema();

// valeur, or the failure when a read made since echecsAvant failed.
template <class T>
Lu<T> Store::lu(int echecsAvant, T valeur) const
{
    if (echecs_ != echecsAvant)
        return EchecLecture{messageLectureBase(derniereErreur(), surServeur())};
    return Lu<T>(std::move(valeur));
}

// The first row of a read, if any: or that read's failure.
template <class L>
Lu<std::optional<L>> premiere(Lu<std::vector<L>> r)
{
    if (!r.ok())
        return r.echec();
    if (r->empty())
        return std::optional<L>();
    return std::optional<L>(std::move(r->front()));
}

} // namespace calvora
