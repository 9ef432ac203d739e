#pragma once
// The visits as an iCalendar file (RFC 5545) that a phone's calendar subscribes to or
// imports: one event per visit, with an identifier of its own so that a second export
// updates the events instead of doubling them; at its time when one was entered, over
// the whole day otherwise; times in Europe/Paris.
#include "store/Store.h"

#include <QByteArray>
#include <QDateTime>
#include <vector>

namespace calvora {

// The calendar of these visits (rows whose date does not exist are left out).
// maintenant stamps the events (DTSTAMP).
QByteArray exporterICalendrier(const std::vector<LigneVisite>& visites, const QDateTime& maintenant);

} // namespace calvora
