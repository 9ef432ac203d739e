#pragma once
// Small rules of the laboratory card. Pure.
#include <QString>

namespace calvora {

// Digits only, grouped by two from the left; an odd count leaves the first digit alone.
QString formaterTelephone(const QString& saisie);

// The prefix put in an empty web-address box when it is clicked.
inline const QString kPrefixeWeb = QStringLiteral("http://www.");

// An address that may be handed to the browser: it begins with "http" in any case.
bool estAdresseWeb(const QString& texte);
// An e-mail address worth a "mailto:": not empty and holding "@".
bool estAdresseCourriel(const QString& texte);

} // namespace calvora
