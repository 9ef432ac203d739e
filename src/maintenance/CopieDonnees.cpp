#include "maintenance/CopieDonnees.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace calvora {

QStringList fichiersDuMotif(const QString& dossier, const QString& motif)
{
    QDir d(dossier);
    d.setNameFilters({motif});
    d.setFilter(QDir::Files);
    d.setSorting(QDir::Name | QDir::IgnoreCase);
    return d.entryList();
}

bool copierFichier(const QString& source, const QString& cible, QString* erreur)
{
    const QString aCote = cible + QStringLiteral(".copie");
    QFile::remove(aCote);
    QFile src(source);
    if (!src.copy(aCote)) {
        if (erreur)
            *erreur = src.errorString();
        QFile::remove(aCote);
        return false;
    }
    if (QFile::exists(cible) && !QFile::remove(cible)) {
        if (erreur)
            *erreur = QStringLiteral("%1 ne peut pas être remplacé").arg(QDir::toNativeSeparators(cible));
        QFile::remove(aCote);
        return false;
    }
    if (!QFile::rename(aCote, cible)) {
        if (erreur)
            *erreur = QStringLiteral("%1 ne peut pas être mis en place").arg(QDir::toNativeSeparators(cible));
        return false;
    }
    return true;
}

bool nomDeSousRepertoireValide(const QString& nom)
{
    const QString n = nom.trimmed();
    return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(QLatin1Char('/')) &&
           !n.contains(QLatin1Char('\\'));
}

} // namespace calvora
