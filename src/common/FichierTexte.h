#pragma once
// The practice's text files: single-byte Windows-1252, one record a line, CR LF line
// ends (LF alone is accepted on reading). Every write replaces the file atomically,
// so a crash or a full disk leaves either the old file or the new one, never half.
#include "common/Lu.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace calvora {

QString decoderWindows1252(const QByteArray& octets);
// Whether every character of texte has a place in Windows-1252, the text files' code page.
bool representableEnWindows1252(const QString& texte);

// The file's lines without their line ends, or the failure (messageLectureImpossible)
// when it cannot be read. A last line without line end counts; an empty file has no
// line.
Lu<QStringList> lireLignes(const QString& chemin);
// The same for a file that may not exist yet: no file is no line, while a file that
// exists but cannot be read is a failure (never to be rewritten as if empty).
Lu<QStringList> lireLignesSiPresent(const QString& chemin);

// Replaces the file with these lines, each followed by CR LF. On failure the previous
// file is untouched and *erreur (if given) says why.
bool ecrireLignes(const QString& chemin, const QStringList& lignes, QString* erreur = nullptr);

// Rewrites a file that loses lines through a scratch file of the same folder: the
// scratch file is written whole, then takes the file's place in one step.
bool remplacerParTemporaire(const QString& chemin, const QString& temporaire, const QStringList& lignes,
                            QString* erreur = nullptr);

// Adds one line at the end (creating the file), through the same atomic rewrite.
bool ajouterLigne(const QString& chemin, const QString& ligne, QString* erreur = nullptr);

// Flushes a file, or the entries of a folder, to the disk.
bool synchroniser(const QString& chemin);

// What tells one version of a file from the next, to learn that another workstation
// changed it: a file replaced by a rename is another file, one written in place has
// another time or size. All zero when there is no file.
struct EmpreinteFichier {
    quint64 fichier = 0;
    qint64 taille = 0;
    qint64 modifie = 0; // nanoseconds
    bool operator==(const EmpreinteFichier&) const = default;
};
EmpreinteFichier empreinte(const QString& chemin);

// Renames de to vers in one step (a file named vers is replaced, never missing for a
// moment), then flushes vers's folder; false (with *raison, the system's own text)
// when the rename failed.
bool renommerDurablement(const QString& de, const QString& vers, QString* raison = nullptr);

} // namespace calvora
