#pragma once
// The yearly allowance of a laboratory with a doctor, as the booking, the visit lists, the
// year's review and the card all read it. Pure.
#include <QString>
#include <optional>

namespace calvora {

// The yearly allowance as every rule reads it: a whole number from 0 to 32767 once
// surrounding blanks are removed; any other stored text (old data) counts as 0, that is
// refused.
int nombrePassages(const QString& stocke);
// The allowance to store for an answer of the allowance box: its whole number (0 to
// 32767, surrounding blanks removed), "0" for an empty answer; nothing when refused.
std::optional<QString> passageSaisi(const QString& saisie);

} // namespace calvora
