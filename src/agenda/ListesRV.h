#pragma once
// Texts of the visit lists and agenda messages, built from visit rows. Pure.
#include "store/Store.h"

#include <QDate>
#include <QStringList>
#include <optional>
#include <vector>

namespace calvora {

// A visit's date key "Jour/Mois/An".
QString dateVisite(const LigneVisite& v);
// A visit's date as the lists show it, whatever was stored (older stores and hand
// edits hold "5" for "05", years of any length): day and month on two digits when
// they are numbers, the rest as stored.
QString texteDateVisite(const LigneVisite& v);

// Entry of the day list: " " + labo, then "  [_ " + time + " _]" when there is one.
QString entreeJourRV(const LigneVisite& v);
// The laboratory named by a day-list entry (the text before "[_", trimmed).
QString laboDeEntreeJour(const QString& entree);
// The tooltip of a day-list entry: its text without "_", then two spaces.
QString infobulleEntreeJour(const QString& entree);

struct ListesMedecin {
    QStringList jour;       // today's visits, in list order
    QStringList historique; // past visits, newest first
};
ListesMedecin construireListesMedecin(const std::vector<LigneVisite>& visites, const QDate& aujourdhui);

// The doctor's history read from the store as it is shown, a screenful at a time: the
// lines of construireListesMedecin().historique, in its order, whatever its length.
// It is read from its top, and may also be read from its end upwards (the keyboard's
// End): the two parts hold whole days, and meet without a line missing or doubled.
class LecteurHistorique {
public:
    LecteurHistorique(QString medecin, const QDate& aujourdhui);
    // The next lines: at least nombre unless the history ends.
    QStringList suivantes(Store& s, int nombre);
    // The lines just above those read from the end (the last ones, at the first call),
    // in the list's order: at least nombre unless none are left.
    QStringList precedentes(Store& s, int nombre);
    // The visits the history is made of (each gives a line but those whose date is
    // not a day).
    Lu<int> compter(Store& s) const;
    // The visits read so far, from either end.
    int lues() const { return lues_; }
    bool fini() const { return fini_; }

private:
    QString medecin_;
    QDate aujourdhui_;
    // The oldest day read from the top (today's at first, which the history leaves out).
    Store::CleDate curseur_;
    // The newest day read from the end.
    std::optional<Store::CleDate> bas_;
    int lues_ = 0;
    bool fini_ = false;
};
// Visits of one laboratory with one doctor, newest first: "dd/mm/yyyy  (time)" or
// "dd/mm/yyyy  (libre)", each with the row it shows (deleted by its number, so that
// any stored row can be).
struct EntreeVisite {
    QString texte;
    qint64 num = 0;
};
std::vector<EntreeVisite> entreesListeLabo(const std::vector<LigneVisite>& visites);
QStringList construireListeLabo(const std::vector<LigneVisite>& visites);

// The day's visitors message (day click outside booking mode), or the empty text when
// there is no visit.
QString texteVisiteursDuJour(const QString& jour, const QString& mois, const QString& an,
                             const std::vector<LigneVisite>& visites);
// The day's bookings shown in the visit-time window.
QString texteReservationsDuJour(const QString& jour, const QString& mois, const QString& an,
                                const std::vector<LigneVisite>& visites);

// The booking's refusals, said the same by every command that places a visit on a day
// (a booking, a move, an undo).
QString messageLaboRefuse(const QString& labo, const QString& medecin);
QString messageJourFerie(const QString& date, const QString& fete);
QString messageDoublon(const QString& labo, const QString& medecin, const QString& date);
inline const QString kRendezVousDisparu =
    QStringLiteral("Ce rendez-vous n'existe plus : il a été supprimé depuis un autre poste.");

// The allowance message when nombre visits already reach passage; nothing otherwise.
std::optional<QString> messagePassages(int nombre, const QString& passage, const QString& labo, const QString& an);

// A text typed, pasted or edited in the time box read as a time, in the form the box
// shows: the hours on two digits once they are known, "H", then up to two digits of
// minutes ("09H3"); "1" while the hour may still be 1x. Digits alone are read as
// typed: a first digit above 2 ("9") or a second digit ends the hours. "H", "h" and
// ":" end the hours too; what else the text holds is left out. Digits that make no
// time are shown as typed ("25H", "23H6"), never moved into another time: the window
// refuses them (heureExiste).
QString lireHeure(const QString& texte);
// What the visit-time window leaves for a typed text, the minutes completed ("14H" is
// "14H00"); nothing for an incomplete time.
std::optional<QString> heureSaisie(const QString& texte);
// Whether a completed time ("HHHMM") is a time of the day, 00H00 to 23H59.
bool heureExiste(const QString& heure);

struct ApercuMois {
    QStringList entrees; // "  " then one entry per visit, oldest first; empty without visit
    QString libelle;
};
ApercuMois construireApercuMois(const std::vector<LigneVisite>& visites, const QString& nomMois, const QString& an);

} // namespace calvora
