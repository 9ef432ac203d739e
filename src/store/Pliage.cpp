// The programs' fold of names: the NOCASE collation and the fr_cle and fr_contient
// functions every store file connection registers, and the same fold for the program's
// own comparisons.
#include "store/Store.h"

#include <QByteArray>
#include <algorithm>
#include <sqlite3.h>
#include <string>

namespace calvora {

namespace {

bool asciiSeulement(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

unsigned char minuscule(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// The programs' NOCASE collation. Plain ASCII (nearly every name) is folded byte by byte;
// anything else goes through Unicode case folding. Both paths give the order of the
// folded UTF-16 texts, so the order is the same whichever path a pair takes.
int comparerPlie(void*, int n1, const void* v1, int n2, const void* v2)
{
    const auto* a = static_cast<const unsigned char*>(v1);
    const auto* b = static_cast<const unsigned char*>(v2);
    if (asciiSeulement(a, n1) && asciiSeulement(b, n2)) {
        const int n = std::min(n1, n2);
        for (int i = 0; i < n; ++i) {
            const unsigned char x = minuscule(a[i]), y = minuscule(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    }
    const QString fa = plier(QString::fromUtf8(reinterpret_cast<const char*>(a), n1));
    const QString fb = plier(QString::fromUtf8(reinterpret_cast<const char*>(b), n2));
    return QString::compare(fa, fb, Qt::CaseSensitive);
}

QString texteDe(sqlite3_value* v)
{
    const auto* p = sqlite3_value_text(v);
    if (!p)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v));
}

// The pattern of fr_contient folded once per statement, not once per row.
struct Motif {
    QString plie;
    QByteArray octets; // the folded pattern in UTF-8
    bool ascii = false;
    // Its first and last runs of ASCII (the whole pattern when it is plain ASCII).
    QByteArray tete, queue;
};

// A row's ASCII letters fold to the letters a folded row holds at the same places, and
// its other characters to characters that are not ASCII, save for the long s and the
// Kelvin sign (and the dotted capital I, in other folds): such a row is folded whole.
bool pliageAscii(const unsigned char* t, int n)
{
    for (int i = 0; i + 1 < n; ++i) {
        if (t[i] < 0xC4)
            continue;
        if ((t[i] == 0xC5 && t[i + 1] == 0xBF) || (t[i] == 0xC4 && t[i + 1] == 0xB0) ||
            (t[i] == 0xE2 && i + 2 < n && t[i + 1] == 0x84 && t[i + 2] == 0xAA))
            return false;
    }
    return true;
}

// t holds the ASCII bytes m (lower case), the letters of t folded to lower case.
bool tientAscii(const unsigned char* t, int nt, const QByteArray& m)
{
    const auto* d = reinterpret_cast<const unsigned char*>(m.constData());
    const auto egal = [](unsigned char x, unsigned char y) { return minuscule(x) == y; };
    return m.isEmpty() || std::search(t, t + nt, d, d + m.size(), egal) != t + nt;
}

// fr_contient(texte, motif): texte holds motif, letter case folded; the wildcards of
// LIKE mean nothing here, so a typed "%" or "_" is searched as itself.
void contient(sqlite3_context* ctx, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    auto* motif = static_cast<Motif*>(sqlite3_get_auxdata(ctx, 1));
    if (!motif) {
        motif = new Motif;
        motif->plie = plier(texteDe(args[1]));
        motif->octets = motif->plie.toUtf8();
        const auto* m = reinterpret_cast<const unsigned char*>(motif->octets.constData());
        const int n = int(motif->octets.size());
        motif->ascii = asciiSeulement(m, n);
        int debut = 0, fin = n;
        while (debut < n && m[debut] < 0x80)
            ++debut;
        while (fin > 0 && m[fin - 1] < 0x80)
            --fin;
        motif->tete = motif->octets.left(debut);
        motif->queue = motif->ascii ? motif->octets : motif->octets.mid(fin);
        sqlite3_set_auxdata(ctx, 1, motif, [](void* m) { delete static_cast<Motif*>(m); });
        // SQLite may drop it at once (a pattern that is not a constant): read it back.
        motif = static_cast<Motif*>(sqlite3_get_auxdata(ctx, 1));
        if (!motif) {
            const QString texte = plier(texteDe(args[0]));
            sqlite3_result_int(ctx, texte.contains(plier(texteDe(args[1]))) ? 1 : 0);
            return;
        }
    }
    // The row is searched byte by byte, without a folded copy: a plain-ASCII pattern is
    // there or not; any other is looked for in full only in the rows holding its ASCII
    // ends, and never in a plain-ASCII row.
    const auto* t = sqlite3_value_text(args[0]);
    const int nt = sqlite3_value_bytes(args[0]);
    if (t && pliageAscii(t, nt)) {
        if (motif->ascii) {
            sqlite3_result_int(ctx, tientAscii(t, nt, motif->octets) ? 1 : 0);
            return;
        }
        if (asciiSeulement(t, nt) || !tientAscii(t, nt, motif->tete) || !tientAscii(t, nt, motif->queue)) {
            sqlite3_result_int(ctx, 0);
            return;
        }
    }
    sqlite3_result_int(ctx, plier(texteDe(args[0])).contains(motif->plie) ? 1 : 0);
}

// fr_cle(texte): the key a name is looked up by, the text folded as the programs'
// NOCASE folds it; NULL stays NULL.
void cle(sqlite3_context* ctx, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* p = sqlite3_value_text(args[0]);
    const int n = sqlite3_value_bytes(args[0]);
    if (asciiSeulement(p, n)) {
        std::string r(reinterpret_cast<const char*>(p), size_t(n));
        for (char& c : r)
            c = char(minuscule(static_cast<unsigned char>(c)));
        sqlite3_result_text(ctx, r.data(), int(r.size()), SQLITE_TRANSIENT);
        return;
    }
    const QByteArray r = plier(texteDe(args[0])).toUtf8();
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

} // namespace

QString plier(const QString& s)
{
    return s.toCaseFolded();
}

void enregistrerFonctions(sqlite3* db)
{
    // The store's columns say NOCASE, which other tools read as SQLite's own (ASCII
    // letters only); the programs replace it with the French fold. FRNOCASE is the
    // name stores of earlier versions carry, until they are converted.
    sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, comparerPlie);
    sqlite3_create_collation(db, "FRNOCASE", SQLITE_UTF8, nullptr, comparerPlie);
    sqlite3_create_function(db, "fr_cle", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, cle, nullptr, nullptr);
    // No change of the book open: the journal's triggers write nothing (see Store::changer,
    // which replaces this on the store's own connection).
    for (int n : {0, 3})
        sqlite3_create_function(db, "fr_changement", n, SQLITE_UTF8, nullptr,
                                [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }, nullptr,
                                nullptr);
    sqlite3_create_function(db, "fr_contient", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, contient,
                            nullptr, nullptr);
}

} // namespace calvora
