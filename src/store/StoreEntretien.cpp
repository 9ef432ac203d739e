// The whole store: its tables, the engine's check, the rebuild of its indexes, its
// compaction and copy, and the watch for other workstations' writes.
#include "store/StoreInterne.h"

#include <sqlite3.h>

namespace calvora {

Lu<QStringList> Store::tables()
{
    const int avant = echecs_;
    QStringList r;
    Requete q(*this, surServeur() ? "SELECT table_name::text FROM information_schema.tables WHERE table_schema = "
                           "current_schema() AND table_type = 'BASE TABLE' ORDER BY 1"
                         : "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER "
                           "BY name");
    while (q.ligne())
        r << q.texte(0);
    return lu(avant, std::move(r));
}

bool Store::modifieeAilleurs()
{
    // This runs every few seconds while the program is open: on a store file, the hourly
    // look at the statistics that SQLite advises for a connection kept open.
    if (optimisation_.isValid() && optimisation_.elapsed() > 3600 * 1000)
        optimiser("PRAGMA optimize");
    const qint64 version = moteur_->versionDonnees(versionDonnees_);
    const bool change = versionDonnees_ >= 0 && version != versionDonnees_;
    versionDonnees_ = version;
    return change;
}

QString Store::verifierIntegrite()
{
    // A server checks its own pages (checksums, its write-ahead log); what it can be
    // asked is whether it answers.
    if (surServeur()) {
        Requete q(*this, "SELECT 1");
        return q.ligne() ? QString() : derniereErreur();
    }
    Requete q(*this, "PRAGMA integrity_check");
    if (!q.valide())
        return erreur_;
    QStringList problemes;
    while (q.ligne()) {
        const QString l = q.texte(0);
        if (l != QLatin1String("ok"))
            problemes << l;
    }
    if (q.echec())
        problemes << erreur_;
    return problemes.join(QLatin1Char('\n'));
}

bool Store::tablesLisiblesEntieres()
{
    if (surServeur())
        return true;
    const auto noms = tables();
    if (!noms.ok())
        return false;
    for (const QString& t : *noms) {
        // The name comes from the store's own schema.
        const QByteArray sql = (QStringLiteral("SELECT * FROM ") + identifiantSql(t) + QStringLiteral(" NOT INDEXED")).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return false;
        int r;
        while ((r = sqlite3_step(st)) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                sqlite3_column_bytes(st, i);
        sqlite3_finalize(st);
        if (r != SQLITE_DONE)
            return false;
    }
    return true;
}

bool Store::reconstruireIndex()
{
    if (surServeur()) {
        for (const char* t : {"Labo", "Visite", "Passage", "Produit"})
            if (!executer(QStringLiteral("REINDEX TABLE \"%1\"").arg(QLatin1String(t)).toUtf8().constData()))
                return false;
        return true;
    }
    return executer("REINDEX");
}

bool Store::nettoyerServeur()
{
    if (!surServeur())
        return false;
    for (const char* t : {"Labo", "Visite", "Passage", "Produit"})
        if (!executer(QStringLiteral("VACUUM (ANALYZE) \"%1\"").arg(QLatin1String(t)).toUtf8().constData()))
            return false;
    return true;
}

bool Store::compacterVers(const QString& cible)
{
    if (surServeur()) {
        erreur_ = QStringLiteral("une base sur un serveur ne se copie pas dans un fichier de cette façon");
        return false;
    }
    Requete q(*this, "VACUUM INTO ?");
    return q.lier(cible).executer();
}

bool Store::recopierTablesVers(const QString& cible)
{
    if (surServeur()) {
        erreur_ = QStringLiteral("une base sur un serveur ne se copie pas dans un fichier de cette façon");
        return false;
    }
    QString e;
    if (!creer(cible, &e)) {
        erreur_ = e;
        return false;
    }
    const auto fin = [&](bool ok) {
        if (!ok) {
            const QString garde = erreur_;
            executer("ROLLBACK");
            erreur_ = garde;
        }
        executer("DETACH DATABASE neuve");
        return ok;
    };
    const auto noms = tables();
    if (!noms.ok())
        return false;
    {
        Requete attacher(*this, "ATTACH DATABASE ? AS neuve");
        if (!attacher.lier(cible).executer())
            return false;
    }
    // The copy's rows are the store's as they are, its journal among them: the copy's
    // triggers, which this connection's journal would answer, write nothing of their own.
    taireJournal(true);
    const struct Reprise {
        Store* s;
        ~Reprise() { s->taireJournal(false); }
    } reprise{this};
    if (!executer("BEGIN"))
        return fin(false);
    for (const QString& t : *noms) {
        // The counts by month are made in the copy by its triggers, from the visits
        // copied: copied too, they would be counted twice.
        if (t == QLatin1String("VisiteMois"))
            continue;
        // "WHERE 1" keeps the engine from copying the table's indexes as they are: they
        // are built again from the rows. The name comes from the store's own schema.
        const QByteArray sql = QStringLiteral("INSERT INTO neuve.%1 SELECT * FROM main.%1 NOT INDEXED WHERE 1")
                                   .arg(identifiantSql(t))
                                   .toUtf8();
        if (!executer(sql.constData()))
            return fin(false);
    }
    // The numbering goes on where it was, deleted rows included.
    if (!executer("DELETE FROM neuve.sqlite_sequence") ||
        !executer("INSERT INTO neuve.sqlite_sequence SELECT * FROM main.sqlite_sequence"))
        return fin(false);
    return fin(executer("COMMIT"));
}

Lu<qint64> Store::compter(const QString& table)
{
    // Table names come from the program's own list, checked against the store's.
    const auto t = tables();
    if (!t.ok())
        return t.echec();
    if (!t->contains(table))
        return qint64(-1);
    const int avant = echecs_;
    Requete q(*this, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table).toUtf8().constData());
    const qint64 n = q.ligne() ? q.entier(0) : -1;
    return lu(avant, n);
}

} // namespace calvora
