#pragma once
// Reading the Jet files (Access 97 and 2000 .mdb) a practice's older programs wrote,
// through libmdb. Jet 3 texts are in the Windows code page of the machine that wrote
// them (Windows-1252 for a French Windows); Jet 4 texts are Unicode.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace calvora {

enum class FormatBase { Sqlite, Jet, Autre, Illisible };
// What a store file is, from its first bytes.
FormatBase formatBase(const QString& chemin);

class LecteurJet {
public:
    // Null (with *erreur, in French) when the file cannot be opened as a Jet file.
    static std::unique_ptr<LecteurJet> ouvrir(const QString& chemin, QString* erreur = nullptr);
    ~LecteurJet();
    LecteurJet(const LecteurJet&) = delete;
    LecteurJet& operator=(const LecteurJet&) = delete;

    int version() const; // 3 or 4
    // The user tables, in the file's order.
    QStringList tables() const;
    QStringList colonnes(const QString& table) const;
    // Walks a table's rows in stored order, each value by column position: a null
    // QVariant for NULL, QString for texts and memos, qint64 for integers, double for
    // floating numbers and currency, bool, QDateTime for dates. False (with *erreur)
    // when the table cannot be read.
    bool lire(const QString& table, const std::function<void(const QVariantList&)>& ligne,
              QString* erreur = nullptr) const;

private:
    LecteurJet() = default;
    struct Etat;
    std::unique_ptr<Etat> e_;
};

// Whether the Jet file reads as an older program's store (its Labo and Visite tables,
// every table read whole): the start converts such a store. *erreur (French) says why
// not.
bool baseAccessLisible(const QString& chemin, QString* erreur = nullptr);

// Writes every user table of a Jet file into a new SQLite file (which must not exist),
// with the same table and column names and the rows in stored order; dates as
// yyyy-mm-dd (with Thh:mm:ss when they have a time). For the imports, which then read
// it as they read any SQLite store. A table that does not read whole (a file cut short,
// a damaged page) fails the whole conversion. On failure nothing is left at sqlite.
bool convertirJetEnSqlite(const QString& jet, const QString& sqlite, QString* erreur = nullptr);

// The two commands above run libmdb in a child process (calvora-jet, beside the
// program): a damaged file can make libmdb loop with its memory growing, or crash, and
// that must not take the program with it. The child has a time and a memory limit;
// going past either is told as a file that could not be read.
// What the child itself runs, in its own process.
namespace jet_ici {
bool baseAccessLisible(const QString& chemin, QString* erreur);
bool convertirJetEnSqlite(const QString& jet, const QString& sqlite, QString* erreur);
// The limits the child puts on itself for a file of this size: processor seconds and
// bytes of memory.
struct Limites {
    int secondes;
    qint64 octets;
};
Limites limitesPour(qint64 tailleFichier);
} // namespace jet_ici

} // namespace calvora
