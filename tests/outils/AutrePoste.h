#pragma once
// What the test tools that play another workstation share.
#include "store/Store.h"

#include <cstdio>
#include <memory>

namespace calvora {

// The store the tool is given: a store file, or a server database's connection string.
// Null, the reason printed, when it cannot be opened.
inline std::unique_ptr<Store> ouvrirPoste(const char* argument)
{
    QString erreur;
    const QString ou = QString::fromLocal8Bit(argument);
    auto s = ou.contains(QLatin1String("dbname=")) ? Store::ouvrirServeur(ou, &erreur) : Store::ouvrir(ou, &erreur);
    if (!s)
        std::fprintf(stderr, "%s\n", qPrintable(erreur));
    return s;
}

} // namespace calvora
