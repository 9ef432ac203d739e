#pragma once
// Where the calendar server's password is kept: never in the data directory (other
// accounts of the practice read it), but in the user's own keyring (the desktop's
// Secret Service or KWallet, through QtKeychain), or, where no keyring answers (a
// session without a desktop, over ssh), in a file of the user's own configuration
// folder that only its owner may read (created 0600, never widened).
#include <QString>

namespace calvora {

class CoffreMotDePasse {
public:
    enum class Lieu { Trousseau, Fichier };
    // fichierSecours: the owner-only file used without a keyring.
    explicit CoffreMotDePasse(QString fichierSecours = fichierSecoursParDefaut());
    // In the user's configuration folder (QStandardPaths::AppConfigLocation).
    static QString fichierSecoursParDefaut();
    // Whether a keyring may answer: a desktop session bus (and not turned off by
    // CALVORA_SANS_TROUSSEAU, for the tests and for a shared session).
    static bool trousseauPossible();

    // The password of the account cle (empty when none is kept).
    QString lire(const QString& cle) const;
    // Kept for the account cle; *lieu says where. False with *erreur (French) when it
    // could be kept nowhere.
    bool ecrire(const QString& cle, const QString& motDePasse, Lieu* lieu = nullptr, QString* erreur = nullptr) const;
    const QString& fichierSecours() const { return fichier_; }

private:
    bool ecrireFichier(const QString& cle, const QString* motDePasse, QString* erreur) const;
    QString fichier_;
};

} // namespace calvora
