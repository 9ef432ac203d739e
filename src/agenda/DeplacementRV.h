#pragma once
// A visit moved to another day (and time) as one change, from any list that shows
// visits or by dragging it onto a day of the month grid; and the rules of a day that a
// visit put back by an undo passes as a booking does.
#include "store/Store.h"

#include <QDate>
#include <functional>
#include <optional>

class QAbstractItemView;
class QAction;

namespace calvora {

class Contexte;

// "Déplacer le rendez-vous…" on a list of visits: its context menu and Ctrl+D, while it
// has the focus; faire moves the visit of the current line.
QAction* ajouterActionDeplacer(QAbstractItemView* liste, std::function<void()> faire);

// The visit row num, as the list showed it, moved: the day asked for (unless vers is
// given: the day it was dropped on), the time when the practice books times, the
// booking's rules and messages, then one write. True when it was moved.
bool deplacerRendezVous(Contexte& c, qint64 num, const std::optional<QDate>& vers = {});

// Why the visit may not be on its day, as a booking says it (a refused laboratory, a
// public holiday, the doctor's absence, the day full, the same laboratory that day, the
// year's allowance reached), for a visit put back by an undo: nothing when it may.
// seule: the undo puts back this visit alone (a laboratory's visits put back with it are
// the book as it was, not new bookings: only their day's holiday is no concern).
std::optional<QString> refusPourRemettre(Contexte& c, const LigneVisite& v, bool seule);

} // namespace calvora
