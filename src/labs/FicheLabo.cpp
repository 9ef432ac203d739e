#include "labs/FicheLabo.h"
#include "regles/Passages.h"

#include <QRegularExpression>
#include <QStringList>

namespace calvora {

std::optional<QUrl> urlSite(const QString& texte)
{
    QString t = texte.trimmed();
    // Without "://" the text is a web address only when it starts with a host name
    // ("www.sanofi.fr/contact"): "mailto:…" or "javascript:…" name a scheme and stay
    // refused, and a "@" would make what precedes it a user name.
    const bool sansSchema = !t.contains(QLatin1String("://"));
    if (sansSchema) {
        static const QRegularExpression schema(QStringLiteral("^[A-Za-z][A-Za-z0-9+-]*:"));
        if (schema.match(t).hasMatch() || t.contains(QLatin1Char('@')))
            return std::nullopt;
        t = QStringLiteral("http://") + t;
    }
    const QUrl url(t, QUrl::TolerantMode);
    const QString schema = url.scheme().toLower();
    if (sansSchema && !url.host().contains(QLatin1Char('.')))
        return std::nullopt;
    // Only web addresses reach the desktop: a scheme such as "httpx:" could start any
    // program registered for it.
    if (!url.isValid() || url.host().isEmpty() || (schema != QLatin1String("http") && schema != QLatin1String("https")))
        return std::nullopt;
    return url;
}

bool estAdresseCourriel(const QString& texte)
{
    return !texte.isEmpty() && texte.contains(QLatin1Char('@'));
}

AutresPassages repartirPassages(const QList<std::pair<QString, QString>>& passages, const QString& valeur)
{
    AutresPassages r;
    const int nombre = nombrePassages(valeur);
    QStringList refus, refusLignes, autres, autresLignes;
    for (const auto& [medecin, passage] : passages) {
        if (passage.isEmpty()) {
            r.sansPropre << medecin;
            continue;
        }
        const int n = nombrePassages(passage);
        if (n == nombre)
            continue;
        if (n == 0) {
            refus << medecin;
            refusLignes << medecin + QStringLiteral(" : refusé (0)");
        } else {
            autres << medecin;
            autresLignes << medecin + QStringLiteral(" : %1 visite(s) par an").arg(n);
        }
    }
    r.avecPropre = refus + autres;
    r.lignesPropres = refusLignes + autresLignes;
    return r;
}

} // namespace calvora
