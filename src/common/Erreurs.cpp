/*
 * Turns raw error texts, mostly from a database driver or the file system, into French sentences
 * for the user that keep the raw text as a detail, and builds the fixed messages for unreadable
 * files, failed reads and an unreachable server. expliquerErreur matches lower-cased fragments in
 * a fixed order, so the first matching case wins.
 */
#include "common/Erreurs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace calvora {

QString expliquerErreur(const QString& detail, const QString& fichier)
{
    // Empty stays empty, and a text already carrying "(détail :" is returned as is, so explaining
    // twice never nests a second detail.
    if (detail.isEmpty())
        return detail;
    // Already a sentence of this program.
    if (detail.contains(QStringLiteral("(détail :")))
        return detail;
    // Matching is on the lower-cased text, so "Database is LOCKED" and "database is locked" fall
    // in the same case.
    const QString d = detail.toLower();
    const QString dossier = fichier.isEmpty() ? QString() : QFileInfo(fichier).absolutePath();
    // dossierFige is true only when fichier lies in a folder that exists and cannot be written; it
    // lets a permission error be put down to the folder rather than to the file.
    const bool dossierFige = !dossier.isEmpty() && QFileInfo(dossier).isDir() && !QFileInfo(dossier).isWritable();
    // Cases are tried in order and the first match wins: "permission denied for table t" gets the
    // server's refusal, while a bare "permission denied" in a writable folder reaches the file
    // sentence; "attempt to write a readonly database" in a writable folder gets the read-only
    // file sentence. Text with no English-looking phrase (a word of three letters or more before
    // is, was, to, of, the or not) is returned bare as French; other English gets the generic
    // failure sentence.
    QString phrase;
    // A server store's own failures.
    if (d.contains(QLatin1String("server closed the connection")) || d.contains(QLatin1String("no connection to the server")) ||
        d.contains(QLatin1String("terminating connection")) || d.contains(QLatin1String("could not connect")) ||
        d.contains(QLatin1String("connection to server")))
        phrase = QStringLiteral("La connexion au serveur de base de données a été perdue : vérifiez le réseau et que "
                                "le serveur est en marche, puis recommencez.");
    else if (d.contains(QLatin1String("must be owner")) || d.contains(QLatin1String("permission denied for")))
        phrase = QStringLiteral("Le serveur de base de données refuse cette opération à cet utilisateur : demandez "
                                "les droits nécessaires à la personne qui s'occupe du serveur.");
    else if (d.contains(QLatin1String("lock timeout")) || d.contains(QLatin1String("deadlock")))
        phrase = QStringLiteral("La base de données est occupée par un autre poste : réessayez dans un instant.");
    else if (dossierFige && (d.contains(QLatin1String("readonly")) || d.contains(QLatin1String("unable to open")) ||
                        d.contains(QLatin1String("cannot create")) || d.contains(QLatin1String("permission"))))
        phrase = QStringLiteral("Le dossier des données %1 est en lecture seule depuis ce poste : demandez le droit "
                                "d'y écrire, ou choisissez un autre répertoire des données.")
                     .arg(QDir::toNativeSeparators(dossier));
    else if (d.contains(QLatin1String("readonly")))
        phrase = QStringLiteral("La base de données est en lecture seule : demandez le droit de modifier le fichier, "
                                "ou fermez le programme qui l'a remplacé (Fendrel), puis relancez Calvora.");
    else if (d.contains(QLatin1String("not a database")))
        phrase = QStringLiteral("Ce fichier n'est pas une base de données que ce programme peut lire.");
    else if (d.contains(QLatin1String("malformed")) || d.contains(QLatin1String("corrupt")))
        phrase = QStringLiteral("La base de données est endommagée : lancez « Réparer et compacter la base de "
                                "données », ou remettez une copie de sauvegarde.");
    else if (d.contains(QLatin1String("locked")) || d.contains(QLatin1String("busy")))
        phrase = QStringLiteral("La base de données est occupée par un autre poste : réessayez dans un instant.");
    else if (d.contains(QLatin1String("full")) || d.contains(QLatin1String("no space")) ||
             d.contains(QLatin1String("failure to write")) || d.contains(QLatin1String("too large")) ||
             d.contains(QLatin1String("quota")))
        phrase = QStringLiteral("Le disque est plein ou l'écriture a été refusée : libérez de la place, puis "
                                "recommencez.");
    else if (d.contains(QLatin1String("name too long")))
        phrase = QStringLiteral("Le nom du fichier est trop long pour ce disque : choisissez un nom plus court.");
    else if (d.contains(QLatin1String("unable to open")) || d.contains(QLatin1String("cannot create")) ||
             d.contains(QLatin1String("permission denied")) || d.contains(QLatin1String("no such file")))
        phrase = QStringLiteral("Le fichier ne peut pas être ouvert : vérifiez qu'il existe et que vous avez le droit "
                                "d'y accéder.");
    else if (d.contains(QLatin1String("i/o error")) || d.contains(QLatin1String("input/output")))
        phrase = QStringLiteral("Le disque n'a pas pu être lu ou écrit : vérifiez le disque ou l'accès au serveur.");
    else if (d.contains(QLatin1String("abort")) || d.contains(QLatin1String("constraint")))
        phrase = QStringLiteral("La base de données a refusé la modification.");
    else if (!d.contains(QRegularExpression(QStringLiteral("[a-z]{3,} (is|was|to|of|the|not)\\b"))))
        return detail; // French already
    else
        phrase = QStringLiteral("L'opération sur la base de données a échoué.");
    // The result is the sentence, then the raw text in parentheses, e.g. "La base de données est
    // occupée par un autre poste : réessayez dans un instant. (détail : database is locked)".
    return phrase + QStringLiteral(" (détail : %1)").arg(detail);
}

QString messageLectureImpossible(const QString& fichier, const QString& detail)
{
    // The path is shown with the platform's own separators, backslashes on Windows.
    return QStringLiteral("Le fichier %1 n'a pas pu être lu :\n%2\n\nRien n'a été modifié. Vérifiez les droits sur le "
                          "dossier des données, puis recommencez.")
        .arg(QDir::toNativeSeparators(fichier), detail);
}

QString messageLectureBase(const QString& erreur, bool surServeur)
{
    // A server store leaves out the advice to retry and to check access to the data folder, which
    // is given only for a store in files.
    if (surServeur)
        return QStringLiteral("La base de données n'a pas pu être lue :\n%1\n\n"
                              "Ce qui est affiché peut être incomplet, et rien n'a été enregistré.")
            .arg(erreur);
    return QStringLiteral("La base de données n'a pas pu être lue :\n%1\n\n"
                          "Ce qui est affiché peut être incomplet, et rien n'a été enregistré. Réessayez "
                          "dans un instant ; si cela se reproduit, vérifiez l'accès au dossier des données.")
        .arg(erreur);
}

QString messageServeurInjoignable(const QString& serveur, const QString& detail)
{
    // simplified() folds line breaks and runs of spaces into single spaces, and a detail empty
    // once simplified adds no parenthesis at all.
    QString d = detail.simplified();
    return QStringLiteral("Le serveur de base de données ne peut pas être joint (%1) : vérifiez qu'il est en marche et "
                          "que ce poste l'atteint par le réseau. Calvora reprend de lui-même dès que le serveur "
                          "répond de nouveau, sans qu'il faille le redémarrer.")
               .arg(serveur) +
           (d.isEmpty() ? QString() : QStringLiteral(" (détail : %1)").arg(d));
}

} // namespace calvora
