#include "common/FichierTexte.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace calvora {

QByteArray encoderWindows1252(const QString& texte)
{
    QStringEncoder enc("windows-1252");
    return enc.encode(texte);
}

QString decoderWindows1252(const QByteArray& octets)
{
    QStringDecoder dec("windows-1252");
    return dec.decode(octets);
}

std::optional<QStringList> lireLignes(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray octets = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList lignes;
    qsizetype debut = 0;
    while (debut < octets.size()) {
        qsizetype fin = octets.indexOf('\n', debut);
        const bool derniere = fin < 0;
        if (derniere)
            fin = octets.size();
        QByteArray ligne = octets.mid(debut, fin - debut);
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        lignes << decoderWindows1252(ligne);
        debut = fin + 1;
    }
    return lignes;
}

namespace {
bool remplacer(const QString& chemin, const QByteArray& contenu, QString* erreur)
{
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly)) {
        if (erreur)
            *erreur = f.errorString();
        return false;
    }
    if (f.write(contenu) != contenu.size() || !f.commit()) {
        if (erreur)
            *erreur = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}
} // namespace

bool ecrireLignes(const QString& chemin, const QStringList& lignes, QString* erreur)
{
    QByteArray contenu;
    for (const QString& l : lignes) {
        contenu += encoderWindows1252(l);
        contenu += "\r\n";
    }
    return remplacer(chemin, contenu, erreur);
}

bool ajouterLigne(const QString& chemin, const QString& ligne, QString* erreur)
{
    QByteArray contenu;
    QFile f(chemin);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            if (erreur)
                *erreur = f.errorString();
            return false;
        }
        contenu = f.readAll();
        f.close();
        // A last line left without its line end by another program keeps its own line.
        if (!contenu.isEmpty() && !contenu.endsWith('\n'))
            contenu += "\r\n";
    }
    contenu += encoderWindows1252(ligne);
    contenu += "\r\n";
    return remplacer(chemin, contenu, erreur);
}

} // namespace calvora
