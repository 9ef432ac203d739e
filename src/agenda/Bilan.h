#pragma once
// The year at a glance: for a year and a doctor (or every doctor), one line per
// laboratory with its visits made and to come, its allowance and whether it is refused,
// the laboratories that use most of their allowance first; the visits by month; the
// same as a sheet to print and as a spreadsheet file.
#include "store/Store.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace calvora {

struct LigneBilan {
    QString labo;
    // Visits dated before today, and from today on.
    int faites = 0, aVenir = 0;
    // The visits the year allows (the doctors' allowances added up); none when no
    // allowance was ever set.
    std::optional<int> accordees;
    bool refuse = false;
    int utilisees() const { return faites + aVenir; }
    // Every visit the year allows is made or booked.
    bool epuise() const { return accordees && *accordees > 0 && utilisees() >= *accordees; }
    // The part of the allowance used, in percent; none without an allowance.
    std::optional<int> pourcentage() const;
};

// The lines from what the store read (Store::lireBilan), for the allowances of these
// doctors (the one chosen, or every listed doctor), sorted:
// - the laboratories with an allowance, by the part of it used, the largest first;
// - then those refused;
// - then those with no allowance (never set, or 0 for some doctors and none for the
//   others), so that the ones the year's rule does not restrain come last;
// within each, by visits, then by name.
// An allowance is read as the booking rule reads it: a text that is not a whole number
// counts as 0, a refusal. With every doctor, the allowances are added up, and a
// laboratory is refused only when every doctor refused it: one doctor's refusal does
// not bar the others' visits.
std::vector<LigneBilan> construireBilan(const Store::BilanLu& lu, const QStringList& medecins);

// The column headings, shared by the window, the sheet and the spreadsheet file.
QStringList entetesBilan();
// The texts of a line's cells, in the headings' order.
QStringList cellulesBilan(const LigneBilan& l);

// The spreadsheet file: fields separated by ";", quoted when they hold a ";", a quote
// or a line end; UTF-8 with its byte order mark and CR LF line ends (what LibreOffice
// and Excel open with accents right, one column per field); a heading line first.
QByteArray csvBilan(const std::vector<LigneBilan>& lignes);

// The sheet to print: title, the chart (an image, drawn at the sheet's width), the table
// with the laboratories that used their whole allowance in bold on a tint.
QString documentBilan(int annee, const QString& medecin, const QDate& jour, const std::vector<LigneBilan>& lignes,
                      const QImage& graphique);

// The title of the review of this year and doctor ("" for every doctor).
QString titreBilan(int annee, const QString& medecin);

} // namespace calvora
