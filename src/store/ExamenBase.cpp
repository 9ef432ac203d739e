#include "store/ExamenBase.h"

#include <QDir>
#include <QStringList>
#include <sqlite3.h>

#include <array>
#include <memory>

namespace calvora {

namespace {

struct TableAttendue {
    const char* nom;
    // The program's columns, Num first, in their fixed order (the name keys a later
    // version adds at the end are not required: an earlier version's store has none).
    QStringList colonnes;
    // The older program's count of columns, none of them Num.
    int colonnesAnciennes;
    // Read by position, the fewest columns a store of the program's layout can have:
    // an earlier version had fewer at the end (they stay empty when carried).
    int colonnesMinimales;
};

const std::array<TableAttendue, 3>& tablesAttendues()
{
    static const std::array<TableAttendue, 3> t = {{
        {"Labo",
         {"Num", "Labo", "Nom", "Tel", "TelP", "Email", "Adresse", "CommuneVM", "Url", "Budget", "Mdp", "Laboratoire",
          "Libre1", "Libre2", "Libre3"},
         14, 3},
        {"Passage", {"Num", "Labo", "Medecin", "Passage", "Libre1", "Libre2"}, 5, 4},
        {"Visite", {"Num", "Medecin", "Labo", "Jour", "Mois", "An", "Heure"}, 7, 6},
    }};
    return t;
}

// Column names by position; nothing when the table does not exist (names compare
// without regard to case, as the engine compares them).
QStringList colonnesDe(sqlite3* db, const char* table)
{
    QStringList r;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid", -1, &st, nullptr) != SQLITE_OK)
        return r;
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
        r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return r;
}

} // namespace

ExamenBase examinerBase(const QString& cheminSqlite, bool parPosition)
{
    ExamenBase e;
    sqlite3* brut = nullptr;
    const int ouvert =
        sqlite3_open_v2(cheminSqlite.toUtf8().constData(), &brut, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(brut, sqlite3_close_v2);
    // The schema is read once here: a file that is no SQLite file, or whose schema is
    // damaged, fails now rather than at the first table.
    if (ouvert != SQLITE_OK ||
        sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        e.illisible = true;
        e.detail = db ? QString::fromUtf8(sqlite3_errmsg(db.get())) : QStringLiteral("mémoire insuffisante");
        return e;
    }
    bool calvora = true, ancienne = true;
    QStringList ecarts;
    for (const TableAttendue& t : tablesAttendues()) {
        const QStringList lues = colonnesDe(db.get(), t.nom);
        if (lues.isEmpty()) {
            ecarts << QStringLiteral("il n'a pas de table %1").arg(QLatin1String(t.nom));
            calvora = ancienne = false;
            continue;
        }
        const bool avecNum = lues.contains(QStringLiteral("Num"), Qt::CaseInsensitive);
        ancienne = ancienne && !avecNum && lues.size() == t.colonnesAnciennes;
        bool ici = avecNum && lues.first().compare(QLatin1String("Num"), Qt::CaseInsensitive) == 0 &&
                   lues.size() >= (parPosition ? t.colonnesMinimales : t.colonnes.size());
        if (avecNum && !ici)
            ecarts << QStringLiteral("sa table %1 a %2 colonnes").arg(QLatin1String(t.nom)).arg(lues.size());
        if (ici && !parPosition)
            for (qsizetype i = 0; i < t.colonnes.size(); ++i)
                if (lues[i].compare(t.colonnes[i], Qt::CaseInsensitive) != 0) {
                    ici = false;
                    ecarts << QStringLiteral("sa table %1 a une colonne %2 où Calvora a %3")
                                  .arg(QLatin1String(t.nom), lues[i], t.colonnes[i]);
                    break;
                }
        if (!avecNum && lues.size() != t.colonnesAnciennes)
            ecarts << QStringLiteral("sa table %1 a %2 colonnes").arg(QLatin1String(t.nom)).arg(lues.size());
        calvora = calvora && ici;
    }
    e.genre = calvora ? GenreBase::Calvora : ancienne ? GenreBase::Ancienne : GenreBase::Autre;
    if (e.genre == GenreBase::Autre)
        e.detail = ecarts.join(QStringLiteral(", "));
    return e;
}

QString refusBase(const QString& nomFichier, const ExamenBase& e, GenreBase attendu)
{
    const QString nom = QDir::toNativeSeparators(nomFichier);
    if (e.illisible)
        return QStringLiteral("le fichier %1 ne peut pas être lu comme une base de données (%2)").arg(nom, e.detail);
    const bool ancienneAttendue = attendu == GenreBase::Ancienne;
    // The other layout of the two: said as such, with where that file belongs.
    if (e.genre == GenreBase::Calvora && ancienneAttendue)
        return QStringLiteral("ce fichier est une base de Calvora : %1. Ses tables ont la colonne Num des bases de "
                              "Calvora, pas la disposition de l'ancienne base Ostrel.mdb ; il n'y a rien à en "
                              "importer (une base de Calvora s'ouvre par « Changer le chemin de la base de données »)")
            .arg(nom);
    if (e.genre == GenreBase::Ancienne && !ancienneAttendue)
        return QStringLiteral("ce fichier est une ancienne base de rendez-vous (Ostrel.mdb) : %1. Ses tables n'ont "
                              "pas la disposition d'une base de Calvora ; importez-la d'abord avec Mirade "
                              "(« Calvora : importer une ancienne base »)")
            .arg(nom);
    return (ancienneAttendue ? QStringLiteral("le fichier %1 n'est pas une ancienne base de rendez-vous (Ostrel.mdb) : %2")
                             : QStringLiteral("le fichier %1 n'est pas une base de Calvora : %2"))
        .arg(nom, e.detail);
}

} // namespace calvora
