#include "common/Tri.h"

#include <algorithm>

namespace calvora {

namespace {
// Letters without accents and case: "É" and "e" weigh the same, so "ÉCLAIR" sorts
// between "ECHO" and "EDEN" rather than after "Z".
QString cleDeTri(const QString& s)
{
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString cle;
    cle.reserve(d.size());
    for (const QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        cle += c.toCaseFolded();
    }
    return cle;
}

bool simple(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}
} // namespace

int comparerTexte(const QString& a, const QString& b)
{
    int r;
    if (simple(a) && simple(b))
        r = QString::compare(a, b, Qt::CaseInsensitive);
    else
        r = QString::compare(cleDeTri(a), cleDeTri(b), Qt::CaseSensitive);
    if (r != 0)
        return r;
    return QString::compare(a, b, Qt::CaseSensitive);
}

QStringList trier(QStringList liste)
{
    std::stable_sort(liste.begin(), liste.end(),
                     [](const QString& a, const QString& b) { return comparerTexte(a, b) < 0; });
    return liste;
}

} // namespace calvora
