#include "common/Contexte.h"

#include "common/Dialogues.h"
#include "store/Store.h"

namespace calvora {

Lectures::Lectures(Contexte& c) : c_(c), avant_(c.base() ? c.base()->nombreEchecs() : 0)
{
    ++c_.profondeurLectures_;
}

Lectures::~Lectures()
{
    if (--c_.profondeurLectures_ != 0 || !echec())
        return;
    // The data folder has nothing to do with a server's failures: the sentence on the
    // server says what to do.
    if (c_.base()->surServeur())
        critique(QStringLiteral("La base de données n'a pas pu être lue :\n%1\n\n"
                                "Ce qui est affiché peut être incomplet, et rien n'a été enregistré.")
                     .arg(c_.base()->derniereErreur()));
    else
        critique(QStringLiteral("La base de données n'a pas pu être lue :\n%1\n\n"
                                "Ce qui est affiché peut être incomplet, et rien n'a été enregistré. Réessayez "
                                "dans un instant ; si cela se reproduit, vérifiez l'accès au dossier des données.")
                     .arg(c_.base()->derniereErreur()));
}

bool Lectures::echec() const
{
    return c_.base() && c_.base()->nombreEchecs() != avant_;
}

} // namespace calvora
