/*
 * Counts nested Lectures on the shared context and compares the store's failure count at
 * construction with that at destruction, so only the outermost one reports, once, covering its
 * inner ones' reads.
 */
#include "pages/Contexte.h"

#include "common/Dialogues.h"
#include "common/Erreurs.h"
#include "store/Store.h"

namespace calvora {

Lectures::Lectures(Contexte& c) : c_(c), avant_(c.base() ? c.base()->nombreEchecs() : 0)
{
    ++c_.profondeurLectures_;
}

Lectures::~Lectures()
{
    if (--c_.profondeurLectures_ == 0 && echec())
        critique(messageLectureBase(c_.base()->derniereErreur(), c_.base()->surServeur()));
}

bool Lectures::echec() const
{
    return c_.base() && c_.base()->nombreEchecs() != avant_;
}

} // namespace calvora
