#pragma once
// Small rules of the laboratory card (its web address, its e-mail address, the allowance
// given to every doctor at once). Pure.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace calvora {

// The prefix put in an empty web-address box when it is clicked.
inline const QString kPrefixeWeb = QStringLiteral("http://www.");

// The address the browser is given for a typed web address: as typed when it names
// http or https, with "http://" before it when it names no scheme ("www.sanofi.fr");
// nothing for any other scheme or an address that is not one.
std::optional<QUrl> urlSite(const QString& texte);
// An e-mail address worth a "mailto:": not empty and holding "@".
bool estAdresseCourriel(const QString& texte);

// The other doctors' allowances of a laboratory, each doctor with his stored value (null
// when none was ever set), seen before one number is given to them all: those who have
// none of their own, and those whose own allowance differs from that number, refusals
// first, each told as "NAME : refusé (0)" or "NAME : 3 visite(s) par an". Those who
// have that number already are in neither list: nothing would change for them.
struct AutresPassages {
    QStringList sansPropre;
    QStringList avecPropre;
    QStringList lignesPropres;
};
AutresPassages repartirPassages(const QList<std::pair<QString, QString>>& passages, const QString& valeur);

} // namespace calvora
