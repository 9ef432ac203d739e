#pragma once
// The settings of publication to the doctors' calendars: the file every workstation
// reads in the data directory, and the calendar each doctor's visits go to.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>
#include <vector>

namespace calvora {

// The settings, in the data directory (every workstation publishes to the same place).
// The password is never there: each user's own keyring keeps it (CoffreMotDePasse).
inline const QString kFichierAgendaEnLigne = QStringLiteral("Agenda_en_ligne.txt");

struct ReglageAgenda {
    // The server's address: the folder of the account's calendars (CalDAV collection
    // root), against which a calendar given by its name alone is found.
    QString serveur;
    QString compte;
    // One calendar for every doctor (each event's title names its doctor), or one per
    // doctor.
    bool unSeul = true;
    QString agendaCommun;
    // Doctor as the list names him, and his calendar (an address, or a name in the
    // server's folder); a doctor without one is not published.
    std::vector<std::pair<QString, QString>> agendas;
    // The first day published: the visits dated before it are neither sent nor removed
    // (a practice's twenty years would fill the doctors' phones and take hours to send).
    // None: the first of January of last year, moving on with the years.
    QDate depuis;

    bool operator==(const ReglageAgenda&) const = default;
    // Whether anything is to be published: a server, and a calendar.
    bool actif() const;
    // The calendar (collection address, ending with "/") of the doctor's visits; empty
    // when his visits are not published.
    QUrl agendaDe(const QString& medecin) const;
    // The first day published, as of aujourdhui.
    QDate debutFenetre(const QDate& aujourdhui) const;
    // Whether an address is on one of the servers these settings publish to (same
    // scheme, host and port as the server or a calendar given).
    bool surSesServeurs(const QUrl& adresse) const;
    // What the events depend on (the calendars and the titles): the whole book is sent
    // again when it changes.
    QString empreinte(const QString& cabinet) const;
};

ReglageAgenda lireReglageAgenda(const QStringList& lignes);
QStringList lignesReglageAgenda(const ReglageAgenda& r);
// Empty when the address can be published to (http or https, with a host); else the
// French sentence that says what is wrong with it.
QString verifierAdresseAgenda(const QString& adresse);

// A calendar's address as a collection: a folder, ending with "/".
QUrl enDossier(QUrl u);

} // namespace calvora
