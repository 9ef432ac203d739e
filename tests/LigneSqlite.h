#pragma once
// The current row of a SQLite statement as the tests compare rows: its first colonnes
// fields joined by '|', NULL written \N (as the server's rows are shown).
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace essai {

inline QString ligneSqlite(sqlite3_stmt* st, int colonnes)
{
    QStringList champs;
    for (int c = 0; c < colonnes; ++c)
        champs << (sqlite3_column_type(st, c) == SQLITE_NULL
                       ? QStringLiteral("\\N")
                       : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
    return champs.join(QLatin1Char('|'));
}

} // namespace essai
