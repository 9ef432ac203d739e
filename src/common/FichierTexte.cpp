#include "common/FichierTexte.h"
#include "common/MasqueDeLUtilisateur.h"
#include "common/Erreurs.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calvora {

QString decoderWindows1252(const QByteArray& octets)
{
    QStringDecoder dec("windows-1252");
    return dec.decode(octets);
}

Lu<QStringList> lireLignesSiPresent(const QString& chemin)
{
    // A link whose target cannot be read exists too: only a name with nothing behind it
    // is "no file".
    const QFileInfo info(chemin);
    if (!info.exists() && !info.isSymLink())
        return QStringList();
    return lireLignes(chemin);
}

namespace {
EchecLecture echecLecture(const QFile& f)
{
    const QString detail = f.errorString();
    return {messageLectureImpossible(f.fileName(), detail.isEmpty() ? QStringLiteral("erreur inconnue") : detail)};
}
} // namespace

Lu<QStringList> lireLignes(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return echecLecture(f);
    const QByteArray octets = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return echecLecture(f);
    // One decoder for the whole file: the code page has one byte per character, so CR
    // and LF stay where they were (a decoder per line costs more than the reading).
    const QString texte = decoderWindows1252(octets);
    QStringList lignes = texte.split(QLatin1Char('\n'));
    // A last line feed ends the last line; it does not start an empty one.
    if (lignes.last().isEmpty())
        lignes.removeLast();
    for (QString& l : lignes)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lignes;
}

bool representableEnWindows1252(const QString& texte)
{
    QStringEncoder enc("windows-1252");
    // The encoding runs only when its result is taken.
    const QByteArray octets = enc.encode(texte);
    return !enc.hasError();
}

namespace {
// The lines in Windows-1252, each with CR LF; nothing when a character has no place in
// that code page (it would come back as another character and no longer match the
// store).
std::optional<QByteArray> encoderLignes(const QStringList& lignes, QString* erreur)
{
    QStringEncoder enc("windows-1252");
    QByteArray contenu;
    for (const QString& l : lignes) {
        contenu += enc.encode(l);
        if (enc.hasError()) {
            if (erreur)
                *erreur = QStringLiteral("« %1 » contient des caractères qui ne peuvent pas être enregistrés.").arg(l);
            return std::nullopt;
        }
        contenu += "\r\n";
    }
    return contenu;
}

bool remplacer(const QString& chemin, const QByteArray& contenu, QString* erreur)
{
    // Unbuffered, so that a short write (full disk, size limit) is seen here: through
    // the buffer, commit() can report success for a file cut short.
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (erreur)
            *erreur = expliquerErreur(f.errorString(), chemin);
        return false;
    }
    qint64 ecrit = 0;
    while (ecrit < contenu.size()) {
        const qint64 n = f.write(contenu.constData() + ecrit, contenu.size() - ecrit);
        if (n <= 0)
            break;
        ecrit += n;
    }
    if (ecrit != contenu.size()) {
        if (erreur)
            *erreur = QStringLiteral("Le fichier %1 n'a pas pu être écrit en entier : le disque est peut-être plein. "
                                     "Libérez de la place, puis recommencez.")
                          .arg(chemin);
        f.cancelWriting();
        return false;
    }
    // commit() flushes the new file before its rename; the folder is flushed after
    // it, so that a power cut finds the old file or the new one, never an empty one.
    if (!f.commit()) {
        if (erreur)
            *erreur = expliquerErreur(f.errorString(), chemin);
        return false;
    }
    synchroniser(QFileInfo(chemin).absolutePath());
    return true;
}
} // namespace

EmpreinteFichier empreinte(const QString& chemin)
{
    struct stat st {};
    if (::stat(QFile::encodeName(chemin).constData(), &st) != 0)
        return {};
    return {quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool synchroniser(const QString& chemin)
{
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool ecrireLignes(const QString& chemin, const QStringList& lignes, QString* erreur)
{
    const auto contenu = encoderLignes(lignes, erreur);
    return contenu && remplacer(chemin, *contenu, erreur);
}

bool remplacerParTemporaire(const QString& chemin, const QString& temporaire, const QStringList& lignes,
                            QString* erreur)
{
    if (!ecrireLignes(temporaire, lignes, erreur))
        return false;
    QString raison;
    if (!renommerDurablement(temporaire, chemin, &raison)) {
        if (erreur)
            *erreur = expliquerErreur(raison, chemin);
        QFile::remove(temporaire);
        return false;
    }
    return true;
}

bool renommerDurablement(const QString& de, const QString& vers, QString* raison)
{
    if (std::rename(QFile::encodeName(de).constData(), QFile::encodeName(vers).constData()) != 0) {
        if (raison)
            *raison = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    synchroniser(QFileInfo(vers).absolutePath());
    return true;
}

bool ajouterLigne(const QString& chemin, const QString& ligne, QString* erreur)
{
    const auto nouvelle = encoderLignes({ligne}, erreur);
    if (!nouvelle)
        return false;
    QByteArray contenu;
    QFile f(chemin);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            if (erreur)
                *erreur = expliquerErreur(f.errorString(), chemin);
            return false;
        }
        contenu = f.readAll();
        // A file that opens but cannot be read whole is not an empty one: the line is
        // not added, lest the rewrite leave that line alone in it.
        if (f.error() != QFileDevice::NoError) {
            if (erreur)
                *erreur = echecLecture(f).message;
            return false;
        }
        f.close();
        // A last line left without its line end by another program keeps its own line.
        if (!contenu.isEmpty() && !contenu.endsWith('\n'))
            contenu += "\r\n";
    }
    contenu += *nouvelle;
    return remplacer(chemin, contenu, erreur);
}

namespace {
// Read before main, while nothing has changed it yet: the mask the user's session gave
// the program.
mode_t lireMasque()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}
const mode_t g_masqueDeLUtilisateur = lireMasque();
} // namespace

MasqueDeLUtilisateur::MasqueDeLUtilisateur() : avant_(::umask(g_masqueDeLUtilisateur)) {}

MasqueDeLUtilisateur::~MasqueDeLUtilisateur()
{
    ::umask(mode_t(avant_));
}

} // namespace calvora
