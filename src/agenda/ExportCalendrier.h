#pragma once
// The visits as an iCalendar file (RFC 5545) that a phone's calendar subscribes to or
// imports: one event per visit, at its time when one was entered, over the whole day
// (as free time) otherwise; times in Europe/Paris.
//
// A calendar that imported an earlier file keeps what it got, so a new export must
// tell it what changed: each visit keeps its identifier (UID) from one export to the
// next, a visit whose date, time, laboratory or doctor changed comes with a higher
// SEQUENCE, and a visit exported before and gone since comes back once more, same UID,
// higher SEQUENCE, STATUS:CANCELLED. What was exported is kept in the data directory
// (RegistreExport), shared by the workstations and carried with the folder's files.
#include "store/Store.h"

#include <QByteArray>
#include <QDateTime>
#include <map>
#include <optional>
#include <vector>

namespace calvora {

// The record of the exports, in the data directory beside the doctors' files.
inline const QString kFichierExportAgenda = QStringLiteral("Agenda_exporte.txt");

// One visit as the last export wrote it.
struct EvenementExporte {
    int sequence = 0;
    // Digest of what the event says (date, time, laboratory, doctor).
    QString empreinte;
    bool annule = false;
    // Enough to write the event again once it is cancelled: yyyyMMdd, HHmm or empty.
    QString date, heure, medecin, labo;
    bool operator==(const EvenementExporte&) const = default;
};

struct RegistreExport {
    // The practice's own identifier, drawn once: part of every UID, so that two
    // practices' visit 12 are two events on a phone that holds both. It lives with the
    // data, not with one store file, so it stays through upgrades, safety copies and
    // restores, and a move of the store to a server.
    QString cabinet;
    // By visit number, which every copy of the store keeps.
    std::map<qint64, EvenementExporte> evenements;
};

// The record as its file's lines hold it; a practice identifier is drawn when there is
// none (no export yet). Lines that do not read are left out.
RegistreExport lireRegistreExport(const QStringList& lignes);
QStringList lignesRegistreExport(const RegistreExport& r);

// The visits of year an (yyyy) taken out of the record, cancelled ones too: a purge takes
// them out of the store, not out of the doctors' past, and no export is to cancel them.
// Whether there were any.
bool oublierAnneeExportee(RegistreExport& r, const QString& an);

// The identifier of the event of visit num.
QString uidVisite(const RegistreExport& r, qint64 num);

// What the event of a visit says, as every calendar the program writes says it (the
// export's file, the doctors' calendars on a calendar server).
struct EvenementVisite {
    QDate jour;
    QString heure; // HHmm, empty for the whole day
    QString medecin, labo;
    // As the laboratory's card holds them, so that the doctor can call from his phone:
    // the representative's name and telephone, the laboratory's telephone.
    QString delegue, telDelegue, telLabo;
};
// None when the visit's date does not exist (31/02). fiche: the card of its laboratory,
// when it has one.
std::optional<EvenementVisite> evenementDe(const LigneVisite& v, const LigneLabo* fiche = nullptr);
// The cards of the laboratories, by folded name, as evenementDe takes them.
using FichesParLabo = std::map<QString, LigneLabo>;
FichesParLabo fichesParLabo(const std::vector<LigneLabo>& labos);
// Digest of what the event says (its layout's version included).
QString empreinteEvenement(const EvenementVisite& e);
// A calendar holding the one event of a visit, as a calendar server keeps it (no
// METHOD); its title names the doctor when titreAvecMedecin.
QByteArray calendrierDUneVisite(const QString& uid, const QDateTime& maintenant, int sequence,
                                const EvenementVisite& e, bool titreAvecMedecin);

struct ExportICalendrier {
    QByteArray contenu;
    // Events of visits written, and cancelled events written.
    int ecrits = 0;
    int annules = 0;
    // Visits not written because their date does not exist (31/02).
    std::vector<LigneVisite> datesImpossibles;
    // The record once this file is written.
    RegistreExport registre;
};

// The calendar of these visits, told against what the earlier exports wrote (avant).
// medecinSeul names the one doctor of the file, whose gone visits are cancelled; empty,
// the file holds every doctor, each event's title names its doctor, and every gone
// visit is cancelled. maintenant stamps the events (DTSTAMP).
ExportICalendrier exporterICalendrier(const std::vector<LigneVisite>& visites, const RegistreExport& avant,
                                      const QString& medecinSeul, const QDateTime& maintenant,
                                      const FichesParLabo& fiches = {});

} // namespace calvora
