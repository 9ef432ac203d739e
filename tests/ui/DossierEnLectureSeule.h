#pragma once
// A data folder this workstation may only read, really: by its permissions for an
// ordinary account; root, whom permissions do not stop, sees the folder through a
// read-only bind mount of it. Fill `ecrit()` first, then call `fermer()`; read through
// `chemin()`. Undone at the end of the scope.
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace calvora::test {

class DossierEnLectureSeule {
public:
    // Two folders under racine: "ecrit" (where the files are made) and "donnees".
    explicit DossierEnLectureSeule(const QString& racine)
        : ecrit_(QDir(racine).filePath("ecrit")), chemin_(QDir(racine).filePath("donnees"))
    {
        QDir().mkpath(ecrit_);
        QDir().mkpath(chemin_);
    }
    ~DossierEnLectureSeule()
    {
        if (monte_)
            ::umount(QFile::encodeName(chemin_).constData());
        QFile::setPermissions(ecrit_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    DossierEnLectureSeule(const DossierEnLectureSeule&) = delete;
    DossierEnLectureSeule& operator=(const DossierEnLectureSeule&) = delete;

    const QString& ecrit() const { return ecrit_; }
    const QString& chemin() const { return chemin_; }

    // Whether the folder now refuses writing (a failed expectation says why not).
    bool fermer()
    {
        const QByteArray source = QFile::encodeName(ecrit_), cible = QFile::encodeName(chemin_);
        if (::geteuid() == 0) {
            if (::mount(source.constData(), cible.constData(), nullptr, MS_BIND, nullptr) != 0) {
                ADD_FAILURE() << "montage impossible : " << std::strerror(errno);
                return false;
            }
            monte_ = true;
            if (::mount(nullptr, cible.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                ADD_FAILURE() << std::strerror(errno);
                return false;
            }
        } else {
            chemin_ = ecrit_;
            QFile::setPermissions(ecrit_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        if (QFile(QDir(chemin_).filePath("essai")).open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "le dossier s'écrit encore";
            return false;
        }
        return true;
    }

private:
    QString ecrit_, chemin_;
    bool monte_ = false;
};

} // namespace calvora::test
