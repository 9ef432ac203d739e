#include "store/Requete.h"
#include "store/DialectePg.h"

#include <QStringList>

namespace calvora {

Store::ObservateurPlans g_observateurPlans;

namespace {
bool estUneLecture(const char* sql)
{
    return QByteArray(sql).trimmed().left(6).toUpper() == "SELECT";
}
} // namespace

Store::Requete::Requete(Store& s, const char* sql) : store_(s)
{
    if (s.pg_) {
        // Each statement text is rewritten once per connection, not at each use.
        auto t = s.traductions_.constFind(sql);
        if (t == s.traductions_.constEnd())
            t = s.traductions_.insert(sql, traduirePourServeur(sql));
        sql_ = *t;
        lecture_ = estUneLecture(sql);
        return;
    }
    if (sqlite3_prepare_v2(s.db_, sql, -1, &st_, nullptr) != SQLITE_OK) {
        s.erreur_ = QString::fromUtf8(sqlite3_errmsg(s.db_));
        if (estUneLecture(sql))
            ++s.echecs_;
        st_ = nullptr;
        echec_ = true;
    }
    s.finAttente();
}

Store::Requete::~Requete()
{
    sqlite3_finalize(st_);
    PQclear(res_);
    // A read given row by row and left before its end: the rest is taken off the
    // connection, which would otherwise refuse the next statement.
    if (enCours_)
        store_.viderPg();
}

bool Store::Requete::ligne()
{
    if (store_.pg_)
        return lignePg();
    if (!st_)
        return false;
    if (g_observateurPlans && !planDit_) {
        planDit_ = true;
        direPlan();
    }
    const int r = sqlite3_step(st_);
    store_.finAttente();
    if (r == SQLITE_ROW)
        return true;
    if (r != SQLITE_DONE) {
        store_.erreur_ = QString::fromUtf8(sqlite3_errmsg(store_.db_));
        // Failed writes are reported by the command that made them.
        if (sqlite3_stmt_readonly(st_))
            ++store_.echecs_;
        echec_ = true;
    } else if (!sqlite3_stmt_readonly(st_)) {
        store_.changements_ = sqlite3_changes(store_.db_);
        store_.dernierNum_ = sqlite3_last_insert_rowid(store_.db_);
    }
    return false;
}

void Store::Requete::direPlan()
{
    const QByteArray sql = sqlite3_sql(st_);
    sqlite3_stmt* plan = nullptr;
    QStringList lignes;
    if (sqlite3_prepare_v2(store_.db_, ("EXPLAIN QUERY PLAN " + sql).constData(), -1, &plan, nullptr) ==
        SQLITE_OK) {
        for (int i = 0; i < int(liees_.size()); ++i) {
            const QVariant& v = liees_[std::size_t(i)];
            if (!v.isValid())
                sqlite3_bind_null(plan, i + 1);
            else if (v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(plan, i + 1, v.toLongLong());
            else
                sqlite3_bind_text(plan, i + 1, v.toByteArray().constData(), int(v.toByteArray().size()),
                                  SQLITE_TRANSIENT);
        }
        while (sqlite3_step(plan) == SQLITE_ROW)
            lignes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    }
    sqlite3_finalize(plan);
    g_observateurPlans(QString::fromUtf8(sql), lignes);
}

bool Store::Requete::lignePg()
{
    if (echec_)
        return false;
    if (!res_ && !executerPg())
        return false;
    if (enCours_)
        return lignePgSuivante();
    if (rang_ + 1 < PQntuples(res_)) {
        ++rang_;
        return !ecriture_;
    }
    return false;
}

bool Store::Requete::lignePgSuivante()
{
    if (rang_ >= 0) {
        PQclear(res_);
        res_ = store_.resultatSuivantPg();
    }
    rang_ = 0;
    if (PQresultStatus(res_) == PGRES_SINGLE_TUPLE)
        return true;
    // The end (the result without rows), or a failure: what remains is taken off.
    enCours_ = false;
    store_.viderPg();
    if (PQresultStatus(res_) != PGRES_TUPLES_OK)
        echouerPg();
    return false;
}

bool Store::Requete::executerPg()
{
    store_.retablirConnexion();
    // A read that meets a connection the server ended while it was idle (a restart
    // overnight) is made again once on a new one: it changed nothing.
    if (executerUneFoisPg() || !lecture_ || store_.enTransaction_ || !store_.connexionPerdue())
        return !echec_;
    // The failure counted by the first try is not one the user is told of.
    --store_.echecs_;
    echec_ = false;
    PQclear(res_);
    res_ = nullptr;
    if (!store_.retablirConnexion())
        return echouer();
    return executerUneFoisPg();
}

bool Store::Requete::executerUneFoisPg()
{
    PGconn* c = store_.pg_;
    // Each statement is prepared once per connection, by its text and the types of
    // its values.
    QByteArray cle = sql_;
    for (Oid t : types_)
        cle += t == kTexte ? 't' : 'i';
    QByteArray nom = store_.preparees_.value(cle);
    if (nom.isEmpty()) {
        nom = "calvora_" + QByteArray::number(store_.preparees_.size() + 1);
        PGresult* p = PQprepare(c, nom.constData(), sql_.constData(), int(types_.size()), types_.data());
        const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
        if (!ok)
            store_.erreur_ = QString::fromUtf8(p ? PQresultErrorMessage(p) : PQerrorMessage(c)).trimmed();
        PQclear(p);
        if (!ok)
            return echouer();
        store_.preparees_.insert(cle, nom);
    }
    std::vector<const char*> pointeurs;
    for (const QByteArray& v : valeurs_)
        pointeurs.push_back(v.isNull() ? nullptr : v.constData());
    const bool envoye =
        PQsendQueryPrepared(c, nom.constData(), int(pointeurs.size()), pointeurs.data(), nullptr, nullptr, 0);
    if (envoye && parLigne_ && lecture_ && PQsetSingleRowMode(c)) {
        // The first row (or the failure, so that a lost connection is tried again as
        // for any read); the others are taken by ligne().
        res_ = store_.resultatSuivantPg();
        if (PQresultStatus(res_) == PGRES_SINGLE_TUPLE || PQresultStatus(res_) == PGRES_TUPLES_OK) {
            enCours_ = true;
            rang_ = -1;
            return true;
        }
        store_.viderPg();
    } else {
        res_ = envoye ? store_.resultatPg() : nullptr;
    }
    const ExecStatusType etat = PQresultStatus(res_);
    if (etat != PGRES_TUPLES_OK && etat != PGRES_COMMAND_OK)
        return echouerPg();
    if (!lecture_) {
        ecriture_ = true;
        store_.changements_ = QByteArray(PQcmdTuples(res_)).toLongLong();
        if (PQntuples(res_) > 0)
            store_.dernierNum_ = QByteArray(PQgetvalue(res_, 0, 0)).toLongLong();
    }
    return true;
}

bool Store::Requete::echouer()
{
    if (lecture_)
        ++store_.echecs_;
    echec_ = true;
    return false;
}

bool Store::Requete::echouerPg()
{
    store_.erreur_ = QString::fromUtf8(PQresultErrorMessage(res_)).trimmed();
    if (store_.erreur_.isEmpty())
        store_.erreur_ = QString::fromUtf8(PQerrorMessage(store_.pg_)).trimmed();
    return echouer();
}

} // namespace calvora
