/*
 * Turns the publication settings into what the sender needs: whether anything is to be published,
 * each doctor's calendar address as a collection, the window's first day, whether an address lies
 * on a configured server, and a short fingerprint of the calendars. agendaDe is the one place a
 * name becomes an address, so actif, surSesServeurs and empreinte agree with it. The settings are
 * stored as tab-separated lines, read by lireReglageAgenda and written by lignesReglageAgenda.
 */
#include "agenda/ReglageAgenda.h"

#include "store/Store.h"

#include <QCryptographicHash>

namespace calvora {

// A calendar's address as a collection: a folder, ending with "/".
QUrl enDossier(QUrl u)
{
    if (!u.path().endsWith(QLatin1Char('/')))
        u.setPath(u.path() + QLatin1Char('/'));
    return u;
}

bool ReglageAgenda::actif() const
{
    if (serveur.trimmed().isEmpty())
        return false;
    // In common mode only the shared calendar counts. Per-doctor mode needs at least one doctor
    // with a non-blank calendar.
    if (unSeul)
        return !agendaCommun.trimmed().isEmpty();
    for (const auto& [m, a] : agendas)
        if (!a.trimmed().isEmpty())
            return true;
    return false;
}

QUrl ReglageAgenda::agendaDe(const QString& medecin) const
{
    QString agenda;
    if (unSeul) {
        agenda = agendaCommun.trimmed();
    } else {
        // Names are compared trimmed and folded by plier. The loop does not stop, so if two
        // entries match, the last one wins.
        for (const auto& [m, a] : agendas)
            if (plier(m.trimmed()) == plier(medecin.trimmed()))
                agenda = a.trimmed();
    }
    if (agenda.isEmpty() || serveur.trimmed().isEmpty())
        return {};
    // An address is taken as it is; a name alone is a calendar of the server's folder,
    // whatever it holds ("#", "?" or ":" are a name's characters like any other, as the
    // server lists them), written into the address escaped (a name copied already
    // escaped from an address is read as it was meant).
    const QUrl racine = enDossier(QUrl(serveur.trimmed()));
    const bool adresse = agenda.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         agenda.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    // Decoding then re-encoding makes "a%20b" and "a b" give the same segment, while "/" is kept,
    // so "perso/cabinet" stays two segments under the server's folder.
    const QUrl u = adresse ? QUrl(agenda)
                           : racine.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(
                                                      QUrl::fromPercentEncoding(agenda.toUtf8()), "/")),
                                                  QUrl::StrictMode));
    if (!u.isValid() || u.host().isEmpty())
        return {};
    return enDossier(u);
}

QDate ReglageAgenda::debutFenetre(const QDate& aujourdhui) const
{
    // Without a set date, the window starts on January 1 of the year before today's year.
    return depuis.isValid() ? depuis : QDate(aujourdhui.year() - 1, 1, 1);
}

bool ReglageAgenda::surSesServeurs(const QUrl& adresse) const
{
    const auto origine = [](const QUrl& u) {
        return u.scheme().toLower() + QStringLiteral("://") + u.host().toLower() + QLatin1Char(':') +
               QString::number(u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
    };
    const QString o = origine(adresse);
    if (o == origine(QUrl(serveur.trimmed())))
        return true;
    // agendaDe ignores the doctor in common mode, so an empty name yields the shared calendar.
    if (unSeul)
        return o == origine(agendaDe(QString()));
    for (const auto& [m, a] : agendas)
        if (o == origine(agendaDe(m)))
            return true;
    return false;
}

QString ReglageAgenda::empreinte(const QString& cabinet) const
{
    // The first item is the events' version: a later one (descriptions added) has the
    // book walked again, so that every calendar gets it.
    QStringList texte{QStringLiteral("2"), cabinet, unSeul ? QStringLiteral("commun") : QStringLiteral("par médecin")};
    if (unSeul)
        texte << agendaDe(QString()).toString();
    else
        for (const auto& [m, a] : agendas)
            texte << plier(m.trimmed()) + QLatin1Char('\t') + agendaDe(m).toString();
    return QString::fromLatin1(
        QCryptographicHash::hash(texte.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

ReglageAgenda lireReglageAgenda(const QStringList& lignes)
{
    ReglageAgenda r;
    for (const QString& l : lignes) {
        const QStringList c = l.split(QLatin1Char('\t'));
        // Lines with an unknown key or the wrong number of fields are skipped. A repeated key
        // keeps its last value, except Medecin, which adds one entry each time.
        if (c.size() == 2 && c[0] == QLatin1String("Serveur"))
            r.serveur = c[1];
        else if (c.size() == 2 && c[0] == QLatin1String("Compte"))
            r.compte = c[1];
        else if (c.size() == 2 && c[0] == QLatin1String("Mode"))
            r.unSeul = c[1] != QLatin1String("ParMedecin");
        else if (c.size() == 2 && c[0] == QLatin1String("Agenda"))
            r.agendaCommun = c[1];
        else if (c.size() == 3 && c[0] == QLatin1String("Medecin"))
            r.agendas.emplace_back(c[1], c[2]);
        else if (c.size() == 2 && c[0] == QLatin1String("Depuis"))
            r.depuis = QDate::fromString(c[1], QStringLiteral("yyyy-MM-dd"));
    }
    return r;
}

QStringList lignesReglageAgenda(const ReglageAgenda& r)
{
    const auto champ = [](QString t) {
        // A tab inside a value would add a field, and lireReglageAgenda would then skip the whole
        // line.
        return t.trimmed().replace(QLatin1Char('\t'), QLatin1Char(' '));
    };
    QStringList l{QStringLiteral("Serveur\t") + champ(r.serveur), QStringLiteral("Compte\t") + champ(r.compte),
                  QStringLiteral("Mode\t") + (r.unSeul ? QStringLiteral("Commun") : QStringLiteral("ParMedecin")),
                  QStringLiteral("Agenda\t") + champ(r.agendaCommun)};
    for (const auto& [m, a] : r.agendas)
        l << QStringLiteral("Medecin\t%1\t%2").arg(champ(m), champ(a));
    // An unset date is not written, so reading back leaves depuis invalid and the default window
    // applies.
    if (r.depuis.isValid())
        l << QStringLiteral("Depuis\t") + r.depuis.toString(QStringLiteral("yyyy-MM-dd"));
    return l;
}

QString verifierAdresseAgenda(const QString& adresse)
{
    const QUrl u(adresse.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("https") && u.scheme() != QLatin1String("http")) ||
        u.host().isEmpty())
        return QStringLiteral("L'adresse « %1 » n'est pas celle d'un serveur d'agenda : elle commence par https:// "
                              "(ou http://) suivi du nom du serveur, par exemple "
                              "https://nuage.exemple.fr/remote.php/dav/calendars/cabinet/.")
            .arg(adresse.trimmed());
    // An empty result means the address passed. Otherwise the returned text is the message
    // explaining the expected form.
    return {};
}

} // namespace calvora
