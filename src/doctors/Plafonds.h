#pragma once
// Reading the figures typed in the weekday caps dialogue. Pure.
#include <QString>
#include <cstdint>
#include <optional>

namespace calvora {

// The number at the start of a typed answer: blanks anywhere are skipped, then digits
// with an optional sign and an optional decimal point; reading stops at the first other
// character; 0 when the answer does not start with a number.
double nombreEnTete(const QString& saisie);

// The figure of a typed answer, rounded to the nearest whole number with halves going
// to the even neighbour; nothing when it does not fit a signed 16-bit number.
std::optional<std::int16_t> figureSaisie(const QString& saisie);

} // namespace calvora
