/*
 * Prepares each statement through the store's engine and records failures on the store: a refused
 * or failed read raises the failure count.
 */
#include "store/Requete.h"

namespace calvora {

Store::Requete::Requete(Store& s, const char* sql) : store_(s), moteur_(s.moteur_->preparer(sql, &s.erreur_))
{
    if (!moteur_) {
        // Only reads are counted; a refused write is reported by the command that made it.
        if (estUneLecture(sql))
            ++s.echecs_;
        echec_ = true;
    }
}

void Store::Requete::echouer()
{
    store_.erreur_ = moteur_->erreur();
    if (moteur_->lecture())
        ++store_.echecs_;
    echec_ = true;
}

} // namespace calvora
