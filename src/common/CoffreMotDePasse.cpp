/*
 * Keeps an account's password in the user's keyring when one may answer, else in an owner-only
 * file of base64 name and password lines. Reading tries the keyring, then the file; writing tries
 * the keyring and, when it succeeds, drops the account's line from the file, otherwise stores the
 * password there. Each keyring job runs through attendre, a local event loop ended by the job or
 * by a five-second timer. The file is always rewritten whole through a side file that is synced,
 * then renamed over it.
 */
#include "common/CoffreMotDePasse.h"

#include "common/FichierTexte.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace calvora {

namespace {

const QString kService = QStringLiteral("Calvora agenda en ligne");

// A keyring job run to its end, or given up after a few seconds (a keyring that asks
// for its unlocking and nobody answers): the job then ends alone and deletes itself.
bool attendre(QKeychain::Job* job)
{
    QEventLoop boucle;
    bool fini = false;
    QObject::connect(job, &QKeychain::Job::finished, &boucle, [&] {
        fini = true;
        boucle.quit();
    });
    QTimer::singleShot(5000, &boucle, &QEventLoop::quit);
    job->start();
    // A job that finished within start() has already set fini; entering the loop then would wait
    // the full five seconds for a signal already gone.
    if (!fini)
        boucle.exec();
    return fini;
}

} // namespace

CoffreMotDePasse::CoffreMotDePasse(QString fichierSecours) : fichier_(std::move(fichierSecours)) {}

QString CoffreMotDePasse::fichierSecoursParDefaut()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("agenda-en-ligne.secret"));
}

bool CoffreMotDePasse::trousseauPossible()
{
    return !qEnvironmentVariableIsSet("CALVORA_SANS_TROUSSEAU") &&
           !qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty();
}

QString CoffreMotDePasse::lire(const QString& cle) const
{
    if (trousseauPossible()) {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(cle);
        // The job deletes itself when it ends; the guard turns null if that happens before its
        // result is read.
        QPointer<QKeychain::ReadPasswordJob> garde(job);
        if (attendre(job) && garde && garde->error() == QKeychain::NoError)
            return garde->textData();
    }
    // A failed, refused or timed-out keyring read falls through to the file.
    const auto lignes = lireLignesSiPresent(fichier_);
    if (!lignes.ok())
        return {};
    for (const QString& l : *lignes) {
        const QStringList c = l.split(QLatin1Char('\t'));
        // Only lines of exactly two tab-separated fields count; the first whose decoded name
        // equals cle wins, and no file or no match gives an empty string.
        if (c.size() == 2 && QString::fromUtf8(QByteArray::fromBase64(c[0].toLatin1())) == cle)
            return QString::fromUtf8(QByteArray::fromBase64(c[1].toLatin1()));
    }
    return {};
}

bool CoffreMotDePasse::ecrire(const QString& cle, const QString& motDePasse, Lieu* lieu, QString* erreur) const
{
    if (trousseauPossible()) {
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(cle);
        job->setTextData(motDePasse);
        QPointer<QKeychain::WritePasswordJob> garde(job);
        if (attendre(job) && garde && garde->error() == QKeychain::NoError) {
            if (lieu)
                *lieu = Lieu::Trousseau;
            // No older copy left behind in the file.
            return ecrireFichier(cle, nullptr, erreur);
        }
    }
    if (lieu)
        *lieu = Lieu::Fichier;
    return ecrireFichier(cle, &motDePasse, erreur);
}

bool CoffreMotDePasse::ecrireFichier(const QString& cle, const QString* motDePasse, QString* erreur) const
{
    // Names and passwords in base64: any character is kept, the file stays plain ASCII.
    const QString cle64 = QString::fromLatin1(cle.toUtf8().toBase64());
    QStringList lignes;
    // Without a password to write, the file is rewritten only when it held a line for cle, so a
    // keyring save leaves a file without one untouched.
    bool change = motDePasse != nullptr;
    if (QFileInfo::exists(fichier_)) {
        const auto lues = lireLignes(fichier_);
        if (lues.ok())
            for (const QString& l : *lues) {
                // Every line for this key is dropped, so duplicates collapse into the single new
                // line appended below.
                if (l.section(QLatin1Char('\t'), 0, 0) == cle64)
                    change = true;
                else
                    lignes << l;
            }
    }
    if (!change)
        return true;
    if (motDePasse)
        lignes << cle64 + QLatin1Char('\t') + QString::fromLatin1(motDePasse->toUtf8().toBase64());
    const auto echec = [&](const QString& raison) {
        if (erreur)
            *erreur = QStringLiteral("Le mot de passe n'a pas pu être enregistré dans %1 : %2. Vérifiez que ce dossier "
                                     "est à vous et qu'il reste de la place sur le disque.")
                          .arg(QDir::toNativeSeparators(fichier_), raison);
        return false;
    };
    if (!QDir().mkpath(QFileInfo(fichier_).absolutePath()))
        return echec(QStringLiteral("le dossier n'a pas pu être créé"));
    // Written aside, created owner-only from the start (never readable by others, even for
    // a moment), then put in place by one rename.
    const QString aCote = fichier_ + QStringLiteral(".nouveau");
    // A side file left by an earlier failure is removed first, since NewOnly refuses to open an
    // existing one.
    QFile::remove(aCote);
    QFile f(aCote);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return echec(f.errorString());
    QByteArray octets;
    for (const QString& l : lignes)
        octets += l.toLatin1() + "\r\n";
    const bool ecrit = f.write(octets) == octets.size() && f.flush();
    f.close();
    QString raison;
    if (!ecrit || !synchroniser(aCote) || !renommerDurablement(aCote, fichier_, &raison)) {
        QFile::remove(aCote);
        return echec(raison.isEmpty() ? f.errorString() : raison);
    }
    return true;
}

} // namespace calvora
