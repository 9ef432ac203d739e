#pragma once
// Genuine Jet files damaged the ways a practice meets them: a copy stopped half-way (in
// the middle of a page, between pages, inside the list of tables) and one page changed
// so that libmdb loops reading the catalogue, its memory growing.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace calvora::test {

struct JetAbime {
    const char* cas;
    QByteArray octets;
};

inline QByteArray octetsJet(const char* fichier)
{
    QFile f(QStringLiteral(CALVORA_DONNEES_JET "/") + QString::fromUtf8(fichier));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// fichier: a genuine Jet 4 store of the test data ("Quarvel.mdb" or "Ostrel.mdb").
inline std::vector<JetAbime> jetsAbimes(const char* fichier)
{
    const QByteArray entier = octetsJet(fichier);
    QByteArray boucle = octetsJet("testV1997.mdb");
    // Page 48 (Jet 3 pages are 2048 bytes): a length in a table's properties.
    if (boucle.size() > 48 * 2048 + 14) {
        boucle[48 * 2048 + 12] = char(0xff);
        boucle[48 * 2048 + 13] = char(0xff);
    }
    return {
        {"coupé au milieu d'une page", entier.left(150000)},
        {"coupé entre deux pages, les dernières tables manquent", entier.left(entier.size() - 4 * 4096)},
        {"coupé dans la liste des tables", entier.left(9 * 4096)},
        {"une page qui fait boucler la lecture", boucle},
        // Every page whole and readable, then a few bytes more: what a copy written over
        // an older, longer file leaves, or a file that is not what it claims to be.
        {"des octets après la dernière page entière", entier + QByteArray("fin de fichier")},
    };
}

// The processor seconds the Jet reader gets, kept short so that the looping file is
// stopped quickly; a whole genuine file needs a fraction of one.
class LimiteLecteurJet {
public:
    LimiteLecteurJet() { qputenv("CALVORA_JET_SECONDES", "1"); }
    ~LimiteLecteurJet() { qunsetenv("CALVORA_JET_SECONDES"); }
};

} // namespace calvora::test
