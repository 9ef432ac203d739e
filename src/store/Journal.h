#pragma once
// The journal's rows read back, and the sentence a secretary reads for a change: pure
// functions over the rows a change wrote (see schema.sql, tables Modification and Journal).
#include <QJsonObject>
#include <QString>
#include <map>
#include <vector>

namespace calvora {

struct LigneJournal {
    // The table (Visite, Labo, Passage, Produit) and the row's number.
    QString objet;
    qint64 ligne = 0;
    // The row's columns by name before and after the change; empty for a row added
    // (avant) or deleted (apres).
    QJsonObject avant, apres;
    bool ajout() const { return avant.isEmpty(); }
    bool suppression() const { return apres.isEmpty(); }
};

// How many rows of each kind a change wrote: by table, then 'A' added, 'M' changed,
// 'S' deleted.
using ComptesJournal = std::map<std::pair<QString, char>, qint64>;

// The change told in French from its first rows and the counts of all of them:
// « rendez-vous de BIOGÉNIE avec DUPONT du 18/12/2026 supprimé ».
QString decrireChangement(const std::vector<LigneJournal>& lignes, const ComptesJournal& comptes);

// A visit's date as the book writes it, for a sentence: dd/mm/yyyy.
QString dateLisible(const QString& jour, const QString& mois, const QString& an);

// The journal's line: « 14/12/2026 10:42 — poste ACCUEIL (marie) — … ».
QString ligneDuJournal(const QString& moment, const QString& poste, const QString& compte, const QString& texte);

} // namespace calvora
