#include "common/Tri.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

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

// The same keys as units of text, for comparing two texts' keys without making them.
// (A Latin-1 character's key is one or two units: æ is "ae".)
struct CleCaractere {
    std::array<char16_t, 4> u{};
    quint8 n = 0;
};
const std::array<CleCaractere, 256>& unitesLatin1()
{
    static const std::array<CleCaractere, 256> table = [] {
        std::array<CleCaractere, 256> r{};
        const auto& cles = clesLatin1();
        for (int i = 0; i < 256; ++i) {
            r[i].n = quint8(std::min<qsizetype>(cles[i].size(), 4));
            for (int k = 0; k < r[i].n; ++k)
                r[i].u[k] = cles[i][k].unicode();
        }
        return r;
    }();
    return table;
}

// Reads a Latin-1 text's key one unit at a time, -1 at its end.
class CurseurCle {
public:
    CurseurCle(QStringView s, const std::array<CleCaractere, 256>& t) : s_(s), t_(t) {}
    int suivant()
    {
        while (i_ < s_.size()) {
            const auto& cle = t_[s_[i_].unicode()];
            if (k_ < cle.n)
                return cle.u[k_++];
            ++i_;
            k_ = 0;
        }
        return -1;
    }
private:
    QStringView s_;
    const std::array<CleCaractere, 256>& t_;
    qsizetype i_ = 0;
    int k_ = 0;
};

bool latin1(QStringView s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// What comparing the two keys would give, or nothing for a text past Latin-1 (whose key
// is made whole, its characters depending on their neighbours).
std::optional<int> comparerCles(QStringView a, QStringView b)
{
    if (!latin1(a) || !latin1(b))
        return std::nullopt;
    // The same characters make the same key: the keys are compared from the first
    // character that differs.
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    const auto& t = unitesLatin1();
    CurseurCle ca(a.sliced(i), t), cb(b.sliced(i), t);
    for (;;) {
        const int ua = ca.suivant(), ub = cb.suivant();
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (ua == -1)
            return 0;
    }
}

// How many of the list's first lines are in order already (a catalogue file is, up to
// the medications added at its end): checked without making a key per line, which for
// tens of thousands of lines is most of a sort's time. A line past Latin-1 ends it.
qsizetype debutTrie(const QStringList& liste)
{
    for (qsizetype i = 1; i < liste.size(); ++i) {
        const auto r = comparerCles(liste[i - 1], liste[i]);
        if (!r || *r > 0 || (*r == 0 && QString::compare(liste[i - 1], liste[i], Qt::CaseSensitive) > 0))
            return i;
    }
    return liste.size();
}

QString cleDe(const QString& s);

// Whether a goes before b in the sorted order: by their keys, then as spelt.
bool avantDansLeTri(const QString& a, const QString& b)
{
    auto r = comparerCles(a, b);
    if (!r)
        r = QString::compare(cleDe(a), cleDe(b), Qt::CaseSensitive);
    if (*r != 0)
        return *r < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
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

namespace {
// A line's key: its letters without accents and case.
QString cleDe(const QString& s)
{
    return simple(s) ? s.toLower() : cleDeTri(s);
}

// The order found by keys. Each key is made once, not at every comparison: the doctor's
// history may hold tens of thousands of visits.
std::vector<qsizetype> ordreParCles(const QStringList& liste)
{
    struct Element {
        QString cle;
        qsizetype position;
    };
    std::vector<Element> elements;
    elements.reserve(liste.size());
    for (qsizetype i = 0; i < liste.size(); ++i)
        elements.push_back({cleDe(liste[i]), i});
    const auto avant = [&](const Element& a, const Element& b) {
        const int r = QString::compare(a.cle, b.cle, Qt::CaseSensitive);
        if (r != 0)
            return r < 0;
        return QString::compare(liste[a.position], liste[b.position], Qt::CaseSensitive) < 0;
    };
    std::stable_sort(elements.begin(), elements.end(), avant);
    std::vector<qsizetype> r;
    r.reserve(elements.size());
    for (const Element& e : elements)
        r.push_back(e.position);
    return r;
}
} // namespace

std::vector<qsizetype> ordreTrie(const QStringList& liste)
{
    const qsizetype debut = debutTrie(liste);
    std::vector<qsizetype> r(static_cast<std::size_t>(debut));
    std::iota(r.begin(), r.end(), qsizetype(0));
    if (debut == liste.size())
        return r;
    // The lines after it (those added at the end of a file kept in order) sorted by
    // their keys, then merged with it: a key is made for them alone, and the lines
    // in order are compared as they are.
    std::vector<qsizetype> fin = ordreParCles(liste.sliced(debut));
    for (qsizetype& i : fin)
        i += debut;
    std::vector<qsizetype> fusion;
    fusion.reserve(std::size_t(liste.size()));
    // Equals keep their order: a line of the start goes before its equal added after.
    std::merge(r.begin(), r.end(), fin.begin(), fin.end(), std::back_inserter(fusion),
               [&](qsizetype a, qsizetype b) { return avantDansLeTri(liste[a], liste[b]); });
    return fusion;
}

QStringList trier(QStringList liste)
{
    // In order already: the list itself, shared, not a copy line by line.
    if (debutTrie(liste) == liste.size())
        return liste;
    QStringList r;
    r.reserve(liste.size());
    for (const qsizetype i : ordreTrie(liste))
        r << liste[i];
    return r;
}

} // namespace calvora
