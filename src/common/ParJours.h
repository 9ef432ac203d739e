#pragma once
// A batch of a history's rows read by whole days, gone through one day at a time.
#include <QStringList>
#include <cstddef>
#include <vector>

namespace calvora {

// Calls jour(i, j) for each run [i, j) of rows whose keys (cles[k], the row's day) are
// equal, in the batch's order, until deja(key) says that day was read already: false
// then (the history is read whole), true when the batch is gone through.
template <class Cles, class Deja, class Jour>
bool parJours(std::size_t taille, const Cles& cles, Deja deja, Jour jour)
{
    for (std::size_t i = 0; i < taille;) {
        if (deja(cles[i]))
            return false;
        std::size_t j = i;
        while (j < taille && cles[j] == cles[i])
            ++j;
        jour(i, j);
        i = j;
    }
    return true;
}

// The days' lines, the last day read first: a read towards the newer days gives the
// lines that go above those read before them.
inline QStringList duDernierAuPremier(const std::vector<QStringList>& jours)
{
    qsizetype n = 0;
    for (const QStringList& j : jours)
        n += j.size();
    QStringList r;
    r.reserve(n);
    for (auto it = jours.crbegin(); it != jours.crend(); ++it)
        r << *it;
    return r;
}

} // namespace calvora
