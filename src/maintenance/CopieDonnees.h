#pragma once
// Which data files the copy command carries, and the copy of one file. No widgets.
#include <QString>
#include <QStringList>

namespace calvora {

// The names of the files of dossier matching the pattern ("*.mdb"), the folder
// itself only, in listing order, letter case of the extension ignored.
QStringList fichiersDuMotif(const QString& dossier, const QString& motif);

// Copies source to cible, replacing it: the copy is made beside cible first, so that a
// failed copy leaves cible as it was.
bool copierFichier(const QString& source, const QString& cible, QString* erreur = nullptr);

// The one report of the copy command: what was copied, what the user kept in the
// destination, what failed and why, and the store the program now uses. It begins with
// "Copie des fichiers terminée !" only when nothing failed. auDemarrage: the folder the
// next start opens (CheminBase.cfg) when it is not the one in service, said so that
// what is saved from now on is not looked for there after a restart. remplacee: the
// safety copy that keeps the destination's store the copy replaced.
QString rapportDeCopie(const QStringList& copies, const QStringList& gardes, const QStringList& echecs,
                       const QString& baseEnService, const QString& auDemarrage = QString(),
                       const QString& remplacee = QString());

// A name the user typed for a sub-folder: one plain folder name, nothing that would
// lead elsewhere ("..", separators).
bool nomDeSousRepertoireValide(const QString& nom);

} // namespace calvora
