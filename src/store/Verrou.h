#pragma once
// Who uses the store of a data directory. Every running main program holds a shared
// lock on a small file beside the store; the repair tool, and a start that upgrades or
// converts the store, take it exclusively, so they learn that the store is open
// elsewhere (on this workstation or another) before they replace the file, and a main
// program does not start in the middle of a repair or an upgrade.
// The lock is on a file of its own, never on the store: the engine's locks on the
// store are POSIX record locks, which a second descriptor of the same file would drop.
#include <QString>
#include <memory>

namespace calvora {

inline const QString kFichierVerrou = QStringLiteral("Quarvel.mdb.verrou");
// Held by the workstation that sends the book to the calendar server (Store::prendrePublication).
inline const QString kFichierVerrouPublication = QStringLiteral("Quarvel.mdb.publication");

class VerrouBase {
public:
    enum class Mode { Partage, Exclusif };
    enum class Resultat { Pris, Occupe, Impossible };

    // Tries once, without waiting, or for up to attenteMs milliseconds. Impossible when
    // the lock file cannot be made or opened (a read-only folder): *erreur says why.
    // fichier: the lock file's name in that folder; the store's users' by default.
    static Resultat prendre(const QString& cheminBase, Mode mode, std::unique_ptr<VerrouBase>* verrou,
                            QString* erreur = nullptr, int attenteMs = 0, const QString& fichier = kFichierVerrou);
    ~VerrouBase();
    VerrouBase(const VerrouBase&) = delete;
    VerrouBase& operator=(const VerrouBase&) = delete;

private:
    static Resultat essayer(const QString& cheminBase, Mode mode, std::unique_ptr<VerrouBase>* verrou, QString* erreur,
                            const QString& fichier);
    explicit VerrouBase(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace calvora
