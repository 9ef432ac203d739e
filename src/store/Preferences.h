#pragma once
// Vs.ini: the four preferences of one workstation, kept in its program directory as
// one line "a,b,c,d" + CR LF.
#include <QString>
#include <cstdint>

namespace calvora {

inline const QString kFichierPreferences = QStringLiteral("Vs.ini");

struct Preferences {
    // Position in the doctors list of the doctor selected at start; 100 means none.
    std::uint8_t optionMedecin = 100;
    std::uint8_t optionHeure = 0;
    std::uint8_t optionProduits = 0;
    std::uint8_t optionListeLabos = 0;

    QString ligne() const;
    // Takes the values of a line in order; the first one that is not a whole number
    // from 0 to 255 (or is missing) stops the reading, leaving it and the following
    // values as they were.
    void lire(const QString& ligne);
};

// Reads Vs.ini of the program directory into p, or creates it with p when missing.
// A malformed file never fails: unreadable values keep what p held. When the file is
// there but cannot be read, p is left as it is and the failure is returned (a French
// sentence): the caller must not write the file then, which would put defaults in place
// of the options it could not read.
[[nodiscard]] QString chargerPreferences(const QString& repProgramme, Preferences& p);
// Rewrites Vs.ini with the four values; false (with *erreur) when it cannot be written.
bool enregistrerPreferences(const QString& repProgramme, const Preferences& p, QString* erreur = nullptr);

} // namespace calvora
