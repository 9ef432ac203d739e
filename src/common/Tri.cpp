#include "common/Tri.h"

#include <algorithm>
#include <array>

namespace calvora {

namespace {
// Letters without accents and case: "É" and "e" weigh the same, so "ÉCLAIR" sorts
// between "ECHO" and "EDEN" rather than after "Z".
QString cleDeTriLente(const QString& s)
{
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString cle;
    cle.reserve(d.size());
    for (const QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // The ligatures sort as their two letters, as a French dictionary has them.
        const QChar p = c.toCaseFolded();
        if (p == QChar(0x0153))
            cle += QLatin1String("oe");
        else if (p == QChar(0x00E6))
            cle += QLatin1String("ae");
        else
            cle += p;
    }
    return cle;
}

// The key of each Latin-1 character, made by the rule above. No Latin-1 character is a
// combining mark, so the key of a Latin-1 text is the keys of its characters end to end:
// a catalogue of tens of thousands of accented names is keyed without being normalized.
const std::array<QString, 256>& clesLatin1()
{
    static const std::array<QString, 256> cles = [] {
        std::array<QString, 256> r;
        for (int i = 0; i < 256; ++i)
            r[i] = cleDeTriLente(QString(QChar(i)));
        return r;
    }();
    return cles;
}

QString cleDeTri(const QString& s)
{
    const auto& cles = clesLatin1();
    QString cle;
    cle.reserve(s.size());
    for (const QChar c : s) {
        if (c.unicode() > 0xFF)
            return cleDeTriLente(s);
        cle += cles[c.unicode()];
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

std::vector<qsizetype> ordreTrie(const QStringList& liste)
{
    // Each key is made once, not at every comparison: the doctor's history may hold
    // tens of thousands of visits.
    struct Element {
        QString cle;
        qsizetype position;
    };
    std::vector<Element> elements;
    elements.reserve(liste.size());
    for (qsizetype i = 0; i < liste.size(); ++i)
        elements.push_back({simple(liste[i]) ? liste[i].toLower() : cleDeTri(liste[i]), i});
    const auto avant = [&](const Element& a, const Element& b) {
        const int r = QString::compare(a.cle, b.cle, Qt::CaseSensitive);
        if (r != 0)
            return r < 0;
        return QString::compare(liste[a.position], liste[b.position], Qt::CaseSensitive) < 0;
    };
    // A catalogue file is mostly kept in order already: one pass finds it so.
    if (!std::is_sorted(elements.begin(), elements.end(), avant))
        std::stable_sort(elements.begin(), elements.end(), avant);
    std::vector<qsizetype> r;
    r.reserve(elements.size());
    for (const Element& e : elements)
        r.push_back(e.position);
    return r;
}

QStringList trier(QStringList liste)
{
    QStringList r;
    r.reserve(liste.size());
    for (const qsizetype i : ordreTrie(liste))
        r << liste[i];
    return r;
}

} // namespace calvora
