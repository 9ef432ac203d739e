#pragma once
// Qt's own French texts, so that standard buttons read "Oui", "Non", "Annuler".

namespace calvora {

// Installs qtbase_fr from Qt's translations folder on the running application; false
// when the file is not there (the buttons then stay in English).
bool installerTraductionsQt();

} // namespace calvora
