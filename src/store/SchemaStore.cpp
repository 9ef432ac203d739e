// The schema of this version and the rewrite of a store an earlier version made: its
// tables in place (rows and numbers kept), its indexes and triggers.
#include "store/StoreInterne.h"
#include "store/Schema.h"
#include "store/RepertoireDonnees.h"
#include "store/LecteurJet.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace calvora {

QString identifiantSql(const QString& nom)
{
    return QLatin1Char('"') + QString(nom).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

qint64 numerotation(sqlite3* db, const QString& table)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT seq FROM sqlite_sequence WHERE name = ?", -1, &st, nullptr);
    const QByteArray nom = table.toUtf8();
    sqlite3_bind_text(st, 1, nom.constData(), int(nom.size()), SQLITE_TRANSIENT);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return n;
}

bool poursuivreNumerotation(sqlite3* db, const QString& table, qint64 n, QString* erreur)
{
    if (n <= 0)
        return true;
    const QByteArray nom = table.toUtf8();
    // The table has its row in sqlite_sequence once a row was ever numbered.
    for (const char* sql : {"UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1",
                            "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE changes() = 0"}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, nom.constData(), int(nom.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, n);
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        if (!ok) {
            if (erreur)
                *erreur = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
    }
    return true;
}

std::vector<TableDuSchema> tablesDuSchema()
{
    std::vector<TableDuSchema> r;
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, kSchemaSql, nullptr, nullptr, nullptr);
    for (const char* t : {"Labo", "Passage", "Visite", "Produit"}) {
        TableDuSchema table{QString::fromLatin1(t), {}, {}, {}};
        QString definition;
        {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, t, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW)
                definition = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, t, -1, SQLITE_STATIC);
        QStringList toutes;
        while (sqlite3_step(st) == SQLITE_ROW)
            toutes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        for (const QString& c : toutes) {
            if (c.endsWith(QLatin1String("Cle")))
                continue;
            table.colonnes << c;
            table.noms << definition.contains(QRegularExpression(QStringLiteral("\\b%1 TEXT COLLATE NOCASE").arg(c)));
            table.cles << toutes.contains(c + QStringLiteral("Cle"));
        }
        sqlite3_finalize(st);
        r.push_back(table);
    }
    sqlite3_close(db);
    return r;
}

namespace {
// The statements of the schema text: CREATE TABLE, CREATE INDEX and CREATE TRIGGER
// (whose body holds semicolons of its own), each with its name.
struct Instruction {
    QString genre, nom, table, sql;
};
std::vector<Instruction> instructionsDuSchema()
{
    std::vector<Instruction> r;
    const QString schema = QString::fromUtf8(kSchemaSql);
    static const QRegularExpression re(
        QStringLiteral("CREATE (TABLE|INDEX|TRIGGER) (\\w+) (?:\\(|ON (\\w+)|AFTER \\w+ ON (\\w+))"));
    for (auto m = re.globalMatch(schema); m.hasNext();) {
        const auto c = m.next();
        const bool declencheur = c.captured(1) == QLatin1String("TRIGGER");
        const int fin = declencheur ? schema.indexOf(QStringLiteral("END;"), c.capturedStart()) + 3
                                    : schema.indexOf(QLatin1Char(';'), c.capturedStart());
        r.push_back({c.captured(1), c.captured(2),
                     c.captured(1) == QLatin1String("TABLE") ? c.captured(2) : c.captured(3) + c.captured(4),
                     schema.mid(c.capturedStart(), fin - c.capturedStart())});
    }
    return r;
}
// A statement as the engine keeps it, for comparing: renaming a table quotes its name.
QString compacte(const QString& t)
{
    return t.simplified().remove(QLatin1Char(' ')).remove(QLatin1Char('"')).toLower();
}
} // namespace

QStringList Store::tablesAnterieures()
{
    QStringList r;
    for (const auto& i : instructionsDuSchema()) {
        if (i.genre != QLatin1String("TABLE"))
            continue;
        Requete q(*this, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
        q.lier(i.nom);
        if (compacte(q.ligne() ? q.texte(0) : QString()) != compacte(i.sql))
            r << i.nom;
    }
    return r;
}

bool Store::formatAnterieur(const QString& chemin)
{
    if (!QFileInfo(chemin).isFile() || formatBase(chemin) != FormatBase::Sqlite)
        return false;
    const auto s = ouvrir(chemin, nullptr, Format::Tel);
    return s && !s->tablesAnterieures().isEmpty();
}

bool Store::mettreSchemaAJour(bool tablesAussi)
{
    const auto schema = instructionsDuSchema();
    const auto actuel = [&](const Instruction& i) {
        Requete q(*this, "SELECT sql FROM sqlite_master WHERE type = lower(?) AND name = ?");
        q.lier(i.genre).lier(i.nom);
        return q.ligne() ? q.texte(0) : QString();
    };
    std::vector<const Instruction*> tables, autres;
    for (const auto& i : schema) {
        if (compacte(actuel(i)) == compacte(i.sql))
            continue;
        (i.genre == QLatin1String("TABLE") ? tables : autres).push_back(&i);
    }
    if (!tablesAussi)
        tables.clear();
    if (tables.empty() && autres.empty())
        return true;
    const bool ok = transaction([&] {
        QStringList refaites;
        for (const Instruction* t : tables) {
            if (!reecrireTable(t->nom, t->sql))
                return false;
            refaites << t->nom;
        }
        // A rewritten table lost its indexes and triggers: all of this version's are made
        // again for it, with those that changed.
        for (const auto& i : schema) {
            if (i.genre == QLatin1String("TABLE"))
                continue;
            const bool change = std::find(autres.begin(), autres.end(), &i) != autres.end();
            if (!change && !refaites.contains(i.table))
                continue;
            const QString sql = QStringLiteral("DROP %1 IF EXISTS %2; %3;").arg(i.genre, i.nom, i.sql);
            if (!executer(sql.toUtf8().constData()))
                return false;
        }
        // The counts by month are made from the visits when their table is new, and
        // again when the visits' table was rewritten (its keys worked out anew).
        if (refaites.contains(QLatin1String("VisiteMois")) || refaites.contains(QLatin1String("Visite")))
            return recompterVisitesParMois();
        return true;
    });
    return ok;
}

bool Store::recompterVisitesParMois()
{
    if (surServeur())
        return true;
    return transaction([&] {
        return executer("DELETE FROM VisiteMois") &&
               executer("INSERT INTO VisiteMois (An, LaboCle, Mois, Nombre) SELECT ifnull(An, X''), "
                        "ifnull(LaboCle, X''), ifnull(Mois, X''), count(*) FROM Visite GROUP BY 1, 2, 3");
    });
}

bool Store::reecrireTable(const QString& table, const QString& definition)
{
    const auto colonnesDe = [&](const QString& t) {
        QStringList r;
        Requete q(*this, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
        q.lier(t);
        while (q.ligne())
            r << q.texte(0);
        return r;
    };
    const QStringList anciennes = colonnesDe(table);
    if (anciennes.isEmpty()) {
        // A table this store does not have yet is simply made.
        return executer(definition.toUtf8().constData());
    }
    const qint64 sequence = numerotation(db_, table);
    const QString tmp = table + QStringLiteral("_conversion");
    if (!executer(QString(definition)
                      .replace(QStringLiteral("CREATE TABLE %1 (").arg(table), QStringLiteral("CREATE TABLE %1 (").arg(tmp))
                      .toUtf8()
                      .constData()))
        return false;
    const QStringList nouvelles = colonnesDe(tmp);
    // The columns of the store's layout go by position, as every copy of this program
    // does; the name keys are worked out from the names they follow.
    QStringList cibles, valeurs;
    int p = 0;
    for (const QString& c : nouvelles) {
        if (c.endsWith(QLatin1String("Cle")) && nouvelles.contains(c.chopped(3))) {
            const int source = int(nouvelles.indexOf(c.chopped(3)));
            if (source < anciennes.size()) {
                cibles << c;
                valeurs << QStringLiteral("fr_cle(\"%1\")").arg(anciennes[source]);
            }
        } else if (p < anciennes.size()) {
            cibles << c;
            valeurs << QStringLiteral("\"%1\"").arg(anciennes[p]);
            ++p;
        } else {
            ++p;
        }
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid; DROP TABLE %4; "
                                       "ALTER TABLE %1 RENAME TO %4;")
                            .arg(tmp, cibles.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", ")), table);
    if (!executer(sql.toUtf8().constData()))
        return false;
    // New rows go on numbering where the old table had got to, deleted rows included.
    return poursuivreNumerotation(db_, table, sequence, &erreur_);
}

bool Store::creer(const QString& chemin, QString* erreur)
{
    if (QFileInfo::exists(chemin)) {
        if (erreur)
            *erreur = QStringLiteral("le fichier existe déjà");
        return false;
    }
    sqlite3* db = connecter(chemin, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, erreur);
    if (!db)
        return false;
    char* msg = nullptr;
    const int r = sqlite3_exec(db, kSchemaSql, nullptr, nullptr, &msg);
    if (r != SQLITE_OK && erreur)
        *erreur = QString::fromUtf8(msg);
    sqlite3_free(msg);
    sqlite3_close_v2(db);
    // The engine makes its files 0644 whatever the process's creation mask says.
    donnerDroitsDeCreation(chemin);
    return r == SQLITE_OK;
}

} // namespace calvora
