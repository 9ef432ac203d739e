#include "store/Verrou.h"

#include "store/RepertoireDonnees.h"

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace calvora {

VerrouBase::Resultat VerrouBase::prendre(const QString& cheminBase, Mode mode, std::unique_ptr<VerrouBase>* verrou,
                                         QString* erreur, int attenteMs, const QString& fichier)
{
    // Polled rather than blocking: a lock held for good (a repair) must end in an answer.
    for (QElapsedTimer t; ; ) {
        if (!t.isValid())
            t.start();
        const Resultat r = essayer(cheminBase, mode, verrou, erreur, fichier);
        if (r != Resultat::Occupe || t.elapsed() >= attenteMs)
            return r;
        ::usleep(20000);
    }
}

VerrouBase::Resultat VerrouBase::essayer(const QString& cheminBase, Mode mode, std::unique_ptr<VerrouBase>* verrou,
                                          QString* erreur, const QString& fichier)
{
    const QByteArray chemin = QFile::encodeName(cheminDans(cheminBase, fichier));
    // Readable and writable by whoever may use the store: the mode follows the
    // process's creation mask, which the programs set from the data folder.
    int fd = ::open(chemin.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(chemin.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (erreur)
            *erreur = QString::fromLocal8Bit(std::strerror(errno));
        return Resultat::Impossible;
    }
    if (::flock(fd, (mode == Mode::Exclusif ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return Resultat::Occupe;
        if (erreur)
            *erreur = QString::fromLocal8Bit(std::strerror(e));
        return Resultat::Impossible;
    }
    verrou->reset(new VerrouBase(fd));
    return Resultat::Pris;
}

VerrouBase::~VerrouBase()
{
    ::close(fd_);
}

} // namespace calvora
