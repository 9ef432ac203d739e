#pragma once
// Files the user puts where he chooses (an agenda export, a sheet printed to a PDF)
// are made with the creation mask the user had when the program started, not with the
// one of the data folder the program sets for its own files; the program's mask is put
// back after.

namespace calvora {

class MasqueDeLUtilisateur {
public:
    MasqueDeLUtilisateur();
    ~MasqueDeLUtilisateur();
    MasqueDeLUtilisateur(const MasqueDeLUtilisateur&) = delete;
    MasqueDeLUtilisateur& operator=(const MasqueDeLUtilisateur&) = delete;

private:
    unsigned avant_;
};

} // namespace calvora
