#pragma once
// The sheets a practice prints: a day's visits of every doctor, a doctor's month, a
// laboratory's card with its visits. Each is built as a document, then written as an
// A4 PDF (title on top of every page, page numbers at the bottom) that any viewer prints.
#include "store/Store.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace calvora {

struct VisiteImprimee {
    LigneVisite visite;
    QString delegue, tel, telP; // from the laboratory's card, when it still exists
};

// A day's visits, doctor by doctor (in the list's order), each sorted by time; the day's
// holiday named under the title, and "Absence" under each doctor of absents (his visits
// still listed: they are the ones to move).
QString documentFeuilleDuJour(const QDate& jour, const std::vector<std::pair<QString, std::vector<VisiteImprimee>>>& parMedecin,
                              const QStringList& absents = {});
// A doctor's month: every day, its holiday or absence, the laboratories booked.
QString documentMoisMedecin(const QString& medecin, int annee, int mois, const std::vector<LigneVisite>& visites,
                            const QStringList& absences /* dd/mm/yyyy */);
// A laboratory's card and its visits, newest first.
QString documentFicheLabo(const LigneLabo& labo, const std::vector<LigneVisite>& visites);

// Writes the document (HTML kept to headings, paragraphs and tables) as an A4 PDF, its
// pages broken as imprimerDocument does.
bool ecrirePdf(const QString& document, const QString& chemin, QString* erreur = nullptr);

} // namespace calvora
