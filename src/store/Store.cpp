#include "store/Store.h"
#include "store/Schema.h"
#include "store/RepertoireDonnees.h"
#include "store/LecteurJet.h"
#include "store/DialectePg.h"
#include "store/Verrou.h"

#include <QDir>
#include <QThread>
#include <QSet>
#include <QVariant>
#include <algorithm>
#include <utility>
#include <charconv>
#include <QFileInfo>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <cerrno>
#include <poll.h>
#include <sqlite3.h>

namespace calvora {

// ---------------------------------------------------------------- folding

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

QString identifiantSql(const QString& nom)
{
    return QLatin1Char('"') + QString(nom).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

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
    sqlite3_create_function(db, "fr_contient", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, contient,
                            nullptr, nullptr);
}

// ---------------------------------------------------------------- statements

namespace {
Store::ObservateurPlans g_observateurPlans;

bool estUneLecture(const char* sql)
{
    return QByteArray(sql).trimmed().left(6).toUpper() == "SELECT";
}
} // namespace

class Store::Requete {
public:
    Requete(Store& s, const char* sql) : store_(s)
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
    ~Requete()
    {
        sqlite3_finalize(st_);
        PQclear(res_);
        // A read given row by row and left before its end: the rest is taken off the
        // connection, which would otherwise refuse the next statement.
        if (enCours_)
            store_.viderPg();
    }
    // On a server, the rows are handed over as they arrive instead of once the whole
    // result has: what the statement sends first is gone through while the server still
    // works out the rest. A read that fails half-way is a failed read as any other (what
    // was handed over must then be dropped). No other statement may be sent on the store
    // before its rows are all read (the connection carries one at a time).
    Requete& parLigne()
    {
        parLigne_ = true;
        return *this;
    }
    bool valide() const { return !echec_ || st_; }

    Requete& lier(const QString& v)
    {
        if (store_.pg_) {
            valeurs_.push_back(v.toUtf8());
            if (valeurs_.back().isNull())
                valeurs_.back() = QByteArray("");
            types_.push_back(kTexte);
        } else if (st_) {
            const QByteArray u = v.toUtf8();
            sqlite3_bind_text(st_, ++index_, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            if (g_observateurPlans)
                liees_.push_back(QVariant(u));
        }
        return *this;
    }
    Requete& lierNul()
    {
        if (store_.pg_) {
            valeurs_.emplace_back();
            types_.push_back(kTexte);
        } else if (st_) {
            sqlite3_bind_null(st_, ++index_);
            if (g_observateurPlans)
                liees_.push_back(QVariant());
        }
        return *this;
    }
    Requete& lier(qint64 v)
    {
        if (store_.pg_) {
            valeurs_.push_back(QByteArray::number(v));
            types_.push_back(kEntier);
        } else if (st_) {
            sqlite3_bind_int64(st_, ++index_, v);
            if (g_observateurPlans)
                liees_.push_back(QVariant(v));
        }
        return *this;
    }

    // One step; true while a row is there.
    bool ligne()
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
    // Runs a statement that returns no row.
    bool executer()
    {
        while (ligne()) {
        }
        return !echec_;
    }
    bool echec() const { return echec_; }

    // A column's text as the engine holds it, UTF-8; null when the value is NULL.
    std::optional<QByteArrayView> octets(int col) const
    {
        if (store_.pg_) {
            if (PQgetisnull(res_, rang_, col))
                return std::nullopt;
            return QByteArrayView(PQgetvalue(res_, rang_, col), PQgetlength(res_, rang_, col));
        }
        const auto* p = sqlite3_column_text(st_, col);
        if (!p)
            return std::nullopt;
        return QByteArrayView(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st_, col));
    }
    // The text of a column that repeats from row to row (a doctor's name, a laboratory's
    // in rows that come together): the text already made for the same bytes is shared,
    // not made again, and compares with its copies at once.
    template <std::size_t N>
    struct TextesRepetes {
        std::array<std::pair<QByteArray, QString>, N> vus;
        std::size_t nombre = 0, dernier = 0;
    };
    template <std::size_t N>
    QString texte(int col, TextesRepetes<N>& repetes) const
    {
        const auto o = octets(col);
        if (!o)
            return {};
        // The one after the last met first: the rows name them in the same order, as a rule.
        for (std::size_t k = 0; k < repetes.nombre; ++k) {
            const std::size_t i = (repetes.dernier + 1 + k) % repetes.nombre;
            if (repetes.vus[i].first == *o) {
                repetes.dernier = i;
                return repetes.vus[i].second;
            }
        }
        const std::size_t i = repetes.nombre < N ? repetes.nombre++ : (repetes.dernier + 1) % N;
        repetes.vus[i] = {o->toByteArray(), QString::fromUtf8(*o)};
        repetes.dernier = i;
        return repetes.vus[i].second;
    }

    QString texte(int col) const
    {
        if (store_.pg_) {
            if (PQgetisnull(res_, rang_, col))
                return {};
            return QString::fromUtf8(PQgetvalue(res_, rang_, col), PQgetlength(res_, rang_, col));
        }
        const auto* p = sqlite3_column_text(st_, col);
        if (!p)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st_, col));
    }
    qint64 entier(int col) const
    {
        if (store_.pg_) {
            // A whole number as the server writes it is read at once; any other text
            // through the general reading.
            const char* d = PQgetvalue(res_, rang_, col);
            const int n = PQgetlength(res_, rang_, col);
            qint64 v = 0;
            if (const auto [fin, erreur] = std::from_chars(d, d + n, v); erreur == std::errc() && fin == d + n)
                return v;
            return QByteArray::fromRawData(d, n).toLongLong();
        }
        return sqlite3_column_int64(st_, col);
    }

private:
    // The plan of this statement with the values bound so far, told to the observer.
    void direPlan()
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

    static constexpr Oid kTexte = 25;  // text
    static constexpr Oid kEntier = 20; // bigint

    bool lignePg()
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
    // Row by row: the first result is there (rang_ -1); each call takes the next one.
    bool lignePgSuivante()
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
    bool executerPg()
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
    bool executerUneFoisPg()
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
    bool echouer()
    {
        if (lecture_)
            ++store_.echecs_;
        echec_ = true;
        return false;
    }
    // The statement's failure as the server words it (its result's text, else the
    // connection's).
    bool echouerPg()
    {
        store_.erreur_ = QString::fromUtf8(PQresultErrorMessage(res_)).trimmed();
        if (store_.erreur_.isEmpty())
            store_.erreur_ = QString::fromUtf8(PQerrorMessage(store_.pg_)).trimmed();
        return echouer();
    }

    Store& store_;
    sqlite3_stmt* st_ = nullptr;
    int index_ = 0;
    // The values bound, kept only while plans are observed.
    std::vector<QVariant> liees_;
    bool planDit_ = false;
    bool echec_ = false;
    // On a server: whether the statement reads; the statement, its values (a null one is
    // SQL NULL) and their types, the result and the row reached.
    bool lecture_ = false;
    QByteArray sql_;
    std::vector<QByteArray> valeurs_;
    std::vector<Oid> types_;
    PGresult* res_ = nullptr;
    int rang_ = -1;
    bool ecriture_ = false;
    // Row by row (parLigne): asked, and results still to take off the connection.
    bool parLigne_ = false;
    bool enCours_ = false;
};

template <class T>
Lu<T> Store::lu(int echecsAvant, T valeur) const
{
    if (echecs_ != echecsAvant)
        return EchecLecture{messageLectureBase(derniereErreur(), pg_ != nullptr)};
    return Lu<T>(std::move(valeur));
}

// ---------------------------------------------------------------- opening

namespace {
int g_attenteMaximale = 10000;
std::function<void(bool)> g_signalAttente;
} // namespace

Store::Store(sqlite3* db, QString chemin) : db_(db), chemin_(std::move(chemin)) {}

Store::Store(pg_conn* pg, QString description) : pg_(pg), description_(std::move(description)) {}

Store::~Store()
{
    // What this connection's lookups met is what the engine weighs at its close.
    if (db_)
        optimiser("PRAGMA optimize");
    sqlite3_close_v2(db_);
    if (pg_)
        PQfinish(pg_);
}

QString Store::description() const
{
    return pg_ ? description_ : QDir::toNativeSeparators(chemin_);
}

std::unique_ptr<Store> Store::ouvrirServeur(const QString& connexion, QString* erreur)
{
    const auto echec = [&](const QString& quoi) {
        if (erreur)
            *erreur = quoi;
        return nullptr;
    };
    PGconn* c = joindreServeur(connexion, true, erreur);
    if (!c)
        return nullptr;
    const QString nom = QStringLiteral("base %1 sur le serveur %2")
                            .arg(QString::fromUtf8(PQdb(c)),
                                 QString::fromUtf8(PQhost(c)).startsWith(QLatin1Char('/'))
                                     ? QStringLiteral("local")
                                     : QString::fromUtf8(PQhost(c)));
    std::unique_ptr<Store> s(new Store(c, nom));
    s->parametrerSession();
    const auto t = s->tables();
    if (!t.ok())
        return echec(s->derniereErreur());
    for (const char* requise : {"Labo", "Visite", "Passage", "Produit"})
        if (!t->contains(QLatin1String(requise)))
            return echec(s->erreur_.isEmpty()
                             ? QStringLiteral("La base %1 du serveur ne contient pas les tables de Calvora : copiez "
                                              "d'abord la base de la pratique vers le serveur (menu Options).")
                                   .arg(QString::fromUtf8(PQdb(c)))
                             : s->derniereErreur());
    // The functions and indexes of this version, on a database moved by an earlier one.
    // Several workstations may start together: the transaction's lock runs them one after
    // the other. A workstation whose user may not replace them still works with those in
    // place, which only an earlier version's slower search may be.
    // In the same look: whether an index an earlier version made is still there.
    static const QByteArray verifier = [] {
        QStringList anciens;
        for (const QString& n : indexDesVersionsPrecedentes())
            anciens << QStringLiteral("to_regclass('\"%1\"') IS NOT NULL").arg(n);
        return QStringLiteral("SELECT to_regprocedure('calvora_entier(text)') IS NOT NULL AND "
                              "to_regprocedure('calvora_contient(text,text)') IS NOT NULL AND "
                              "to_regclass('\"Visite_Medecin_Date\"') IS NOT NULL, "
                              "coalesce(obj_description(to_regprocedure('calvora_contient(text,text)'), 'pg_proc'), ''), "
                              "%1")
            .arg(anciens.join(QLatin1String(" OR ")))
            .toUtf8();
    }();
    Requete q(*s, verifier.constData());
    const bool enPlace = q.ligne() && q.texte(0) == QLatin1String("t");
    const bool anciensIndex = q.texte(2) == QLatin1String("t");
    if (!enPlace || numeroObjets(q.texte(1)) < numeroObjets(QString::fromLatin1(kVersionObjets))) {
        const bool ok = s->transaction([&] {
            for (const QString& o : objetsDuServeur())
                if (!s->executer(o.toUtf8().constData()))
                    return false;
            return true;
        });
        if (!ok && !enPlace)
            return echec(QStringLiteral("La base du serveur n'a pas pu être mise au format de cette version : ") +
                         s->derniereErreur());
    }
    if (anciensIndex)
        s->enleverAnciensIndex();
    return s;
}

void Store::enleverAnciensIndex()
{
    // An index drop locks the whole table, and every read of it would queue behind that
    // lock as long as a read under way (a backup) holds the table: each is dropped
    // CONCURRENTLY, which takes no such lock, and given up after a short wait for the
    // reads under way; the next start tries again. Nothing is said: the index only costs
    // room and time at each write.
    const auto envoyer = [&](const QByteArray& sql) {
        PGresult* r = PQexec(pg_, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    };
    envoyer("SET lock_timeout = 500");
    for (const QString& n : indexDesVersionsPrecedentes())
        if (!envoyer("DROP INDEX CONCURRENTLY IF EXISTS \"" + n.toUtf8() + '"'))
            break;
    envoyer("SET lock_timeout = " + QByteArray::number(g_attenteMaximale));
}

void Store::parametrerSession()
{
    // Sent as they are: a connection lost here again is not made again from here.
    const auto regler = [&](const QByteArray& sql) { PQclear(PQexec(pg_, sql.constData())); };
    // A write waits for another workstation's lock as long as on a store file, then fails.
    regler("SET lock_timeout = " + QByteArray::number(g_attenteMaximale));
    regler("SET application_name = 'Calvora'");
    // Each statement is planned with its values: the search pattern is then folded once,
    // not once per row, and a name's lookup uses the index its value allows.
    regler("SET plan_cache_mode = force_custom_plan");
    // Other workstations' changes to the visits (see modifieeAilleurs).
    regler(QByteArray("LISTEN ") + kCanalVisites);
}

QString Store::derniereErreur() const
{
    // The connection's own last word (a failed reconnection) is the latest news.
    if (connexionPerdue()) {
        const QString connexion = QString::fromUtf8(PQerrorMessage(pg_)).trimmed();
        return messageServeurInjoignable(description_, connexion.isEmpty() ? erreur_ : connexion);
    }
    return expliquerErreur(erreur_, chemin_);
}

bool Store::connexionPerdue() const
{
    return pg_ && PQstatus(pg_) == CONNECTION_BAD;
}

bool Store::retablirConnexion()
{
    if (!connexionPerdue())
        return pg_ != nullptr;
    if (enTransaction_)
        return false;
    PQreset(pg_);
    preparees_.clear();
    // The session's advisory locks went with it.
    publicationServeur_ = false;
    if (PQstatus(pg_) != CONNECTION_OK)
        return false;
    parametrerSession();
    reprise_ = true;
    return true;
}

PGconn* joindreServeur(const QString& connexion, bool utf8Exigee, QString* erreur)
{
    // Without a limit, a server whose packets are dropped, or that takes the connection
    // and never answers, holds the start for minutes without a word. The connection
    // string comes after the limit and so may set its own.
    const QByteArray delai = QByteArray::number(std::max(2, g_attenteMaximale / 1000));
    const QByteArray chaine = connexion.toUtf8();
    // A UTF-8 client as a parameter of the connection: a connection made again (PQreset)
    // keeps it.
    const char* const cles[] = {"connect_timeout", "client_encoding", "dbname", nullptr};
    const char* const valeurs[] = {delai.constData(), "UTF8", chaine.constData(), nullptr};
    PGconn* c = PQconnectdbParams(cles, valeurs, 1);
    QString refus;
    if (PQstatus(c) != CONNECTION_OK)
        refus = QStringLiteral("Le serveur de base de données n'a pas pu être joint avec « %1 » : vérifiez le nom du "
                               "serveur, de la base et de l'utilisateur, et que le serveur est en marche.\n"
                               "(détail : %2)")
                    .arg(connexion, QString::fromUtf8(PQerrorMessage(c)).trimmed());
    else if (utf8Exigee)
        refus = refusEncodage(QString::fromUtf8(PQdb(c)), QString::fromUtf8(PQparameterStatus(c, "server_encoding")));
    if (!refus.isEmpty()) {
        PQfinish(c);
        if (erreur)
            *erreur = refus;
        return nullptr;
    }
    // The server's notices ("already exists, skipping") are not for the user.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    return c;
}

sqlite3* connecter(const QString& chemin, int drapeaux, QString* erreur)
{
    sqlite3* db = nullptr;
    const int r = sqlite3_open_v2(chemin.toUtf8().constData(), &db, drapeaux, nullptr);
    if (r != SQLITE_OK) {
        if (erreur)
            *erreur = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("mémoire insuffisante");
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The data directory may sit on a network share used by several workstations: a
    // rollback journal works there (WAL needs shared memory), and a second workstation
    // waits for the lock instead of failing at once.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    // A commit is on the disk before it is reported: a power cut keeps every booking
    // that a workstation was told was saved. In rollback-journal mode the commit is the
    // journal's deletion, which FULL leaves in the system's cache: the cut could bring
    // the journal back and the next opening would roll the booking back. EXTRA syncs the
    // folder once the journal is gone.
    sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    enregistrerFonctions(db);
    return db;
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

bool poursuivreNumerotation(sqlite3* db, const QString& table, qint64 n)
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
        if (!ok)
            return false;
    }
    return true;
}

void Store::reglerAttenteMaximale(int millisecondes)
{
    g_attenteMaximale = millisecondes;
}

void Store::observerPlans(ObservateurPlans observateur)
{
    g_observateurPlans = std::move(observateur);
}

void Store::surAttenteLongue(std::function<void(bool)> signal)
{
    g_signalAttente = std::move(signal);
}

int Store::attendreVerrou(void* store, int fois)
{
    auto* s = static_cast<Store*>(store);
    if (s->sansAttente_)
        return 0;
    // A wait that has just run out is not waited again by every read of the same
    // command: for a few seconds the next ones fail at once (and are reported), so
    // that the window does not freeze once per read.
    if (fois == 0 && s->abandon_.isValid() && s->abandon_.elapsed() < 3000)
        return 0;
    if (fois == 0)
        s->attente_.start();
    const qint64 ecoule = s->attente_.elapsed();
    if (ecoule >= g_attenteMaximale) {
        s->abandon_.start();
        return 0;
    }
    if (ecoule >= 1000 && !s->attenteSignalee_) {
        s->attenteSignalee_ = true;
        if (g_signalAttente)
            g_signalAttente(true);
    }
    // Short sleeps first (most locks are held for milliseconds), then longer ones.
    QThread::msleep(fois < 10 ? 2 : 20);
    return 1;
}

void Store::attendrePg()
{
    // A statement waits on the server for a lock another workstation holds (a booking,
    // a purge) up to lock_timeout: past a second the wait is shown, as the busy handler
    // does on a store file.
    QElapsedTimer t;
    t.start();
    while (PQisBusy(pg_)) {
        pollfd p{PQsocket(pg_), POLLIN, 0};
        const int r = ::poll(&p, 1, attenteSignalee_ ? -1 : int(std::max<qint64>(0, 1000 - t.elapsed())));
        if (r == 0 && !attenteSignalee_) {
            attenteSignalee_ = true;
            if (g_signalAttente)
                g_signalAttente(true);
        } else if (r < 0 && errno != EINTR) {
            return;
        } else if (r > 0 && !PQconsumeInput(pg_)) {
            return;
        }
    }
}

PGresult* Store::resultatSuivantPg()
{
    attendrePg();
    return PQgetResult(pg_);
}

void Store::viderPg()
{
    while (PGresult* r = resultatSuivantPg())
        PQclear(r);
    finAttente();
}

PGresult* Store::resultatPg()
{
    // As PQexec: the last result, or the first error (the statements after it are not run).
    PGresult* garde = nullptr;
    while (PGresult* r = resultatSuivantPg()) {
        if (garde && PQresultStatus(garde) == PGRES_FATAL_ERROR) {
            PQclear(r);
            continue;
        }
        PQclear(garde);
        garde = r;
    }
    finAttente();
    return garde;
}

void Store::finAttente()
{
    if (attenteSignalee_) {
        attenteSignalee_ = false;
        if (g_signalAttente)
            g_signalAttente(false);
    }
}

std::unique_ptr<Store> Store::ouvrir(const QString& chemin, QString* erreur, Format format)
{
    if (!QFileInfo(chemin).isFile()) {
        if (erreur)
            *erreur = QStringLiteral("fichier introuvable");
        return nullptr;
    }
    switch (QFileInfo(chemin).size() > 0 ? formatBase(chemin) : FormatBase::Sqlite) {
    case FormatBase::Jet:
        if (erreur)
            *erreur = QStringLiteral("le fichier %1 est une base Access (Jet) d'un ancien programme : Calvora la "
                                     "convertit au démarrage quand elle est sa base de données")
                          .arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    case FormatBase::Autre:
        if (erreur)
            *erreur = QStringLiteral("le fichier %1 n'est ni une base de Calvora (SQLite) ni une base Access (Jet)")
                          .arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    default:
        break;
    }
    sqlite3* db = connecter(chemin, SQLITE_OPEN_READWRITE, erreur);
    if (!db) {
        if (erreur)
            *erreur = expliquerErreur(*erreur, chemin);
        return nullptr;
    }
    std::unique_ptr<Store> s(new Store(db, chemin));
    // The store's own wait for the lock, which can tell how long it has waited.
    sqlite3_busy_handler(db, &Store::attendreVerrou, s.get());
    const auto t = s->tables();
    if (!t.ok()) {
        if (erreur)
            *erreur = s->derniereErreur();
        return nullptr;
    }
    for (const char* requise : {"Labo", "Visite", "Passage"}) {
        if (!t->contains(QLatin1String(requise))) {
            if (erreur)
                *erreur = s->erreur_.isEmpty() ? QStringLiteral("ce fichier n'est pas une base Calvora")
                                               : s->derniereErreur();
            return nullptr;
        }
    }
    if (format == Format::Tel)
        return s;
    // Rewriting the tables is an upgrade of the practice's data: the start makes it
    // after a safety copy and says so. Anywhere else it would be done unseen, without
    // a copy, and on a full disk leave a store every start fails to open.
    if (format == Format::Exige && !s->tablesAnterieures().isEmpty()) {
        if (erreur)
            *erreur = QStringLiteral("la base %1 a été enregistrée par une version précédente de Calvora : démarrez "
                                     "Calvora, qui la met au format de cette version après en avoir fait une copie de "
                                     "sécurité")
                          .arg(QDir::toNativeSeparators(chemin));
        return nullptr;
    }
    // The tables, indexes and triggers of this version, on a store made by an earlier
    // one. A store that cannot be written cannot be read by this version either (its
    // lookups go through the name keys).
    if (!s->mettreSchemaAJour(format == Format::Mettre)) {
        if (erreur)
            *erreur = QStringLiteral("la base n'a pas pu être mise au format de cette version : ") +
                      s->derniereErreur();
        return nullptr;
    }
    // A store the program opens stays open all day: its statistics are brought up to
    // date once at the opening (every table looked at, as SQLite advises for a
    // long-lived connection; also after this version's indexes were made), then now
    // and then, and at the close. The plans do not depend on them (see visitesMois);
    // they keep the engine's choices informed as the store grows.
    s->optimiser("PRAGMA optimize=0x10002");
    return s;
}

void Store::optimiser(const char* pragma)
{
    if (!db_ || enTransaction_)
        return;
    // Another workstation's write lock makes it fail at once: it is tried again later.
    sansAttente_ = true;
    sqlite3_exec(db_, "PRAGMA analysis_limit=400", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
    sansAttente_ = false;
    optimisation_.start();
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
        return true;
    });
    return ok;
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
    if (!poursuivreNumerotation(db_, table, sequence)) {
        erreur_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    return true;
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

bool Store::executer(const char* sql)
{
    if (pg_) {
        const auto envoyer = [&] {
            PGresult* r = PQsendQuery(pg_, sql) ? resultatPg() : nullptr;
            const ExecStatusType etat = PQresultStatus(r);
            const bool ok = etat == PGRES_COMMAND_OK || etat == PGRES_TUPLES_OK;
            if (!ok)
                erreur_ = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg_)).trimmed();
            PQclear(r);
            return ok;
        };
        retablirConnexion();
        if (envoyer())
            return true;
        // A transaction that could not begin on a connection the server ended while it
        // was idle begins on a new one: nothing was done yet.
        if (enTransaction_ || !connexionPerdue() || qstrncmp(sql, "BEGIN", 5) != 0 || !retablirConnexion())
            return false;
        return envoyer();
    }
    char* msg = nullptr;
    const int r = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    finAttente();
    if (r != SQLITE_OK)
        erreur_ = QString::fromUtf8(msg);
    sqlite3_free(msg);
    return r == SQLITE_OK;
}

bool Store::transaction(const std::function<bool()>& travail)
{
    // Within a transaction already (a change of the store and of a shared file under
    // one lock), the work is part of it: it commits or rolls back with it.
    if (enTransaction_)
        return travail();
    // IMMEDIATE takes the write lock at once, so a second workstation waits here (busy
    // timeout) rather than failing halfway through. On a server, one lock of the
    // practice's, held to the end of the transaction, does the same: every check made
    // in it still holds at the commit.
    const auto annuler = [&] {
        const QString e = erreur_;
        executer("ROLLBACK");
        erreur_ = e;
        return false;
    };
    if (!executer(pg_ ? "BEGIN; SELECT pg_advisory_xact_lock(7340120)" : "BEGIN IMMEDIATE")) {
        // On a server the transaction is open once BEGIN has run, even when the wait for
        // the lock failed: left so, it would refuse every later statement.
        if (pg_ && PQtransactionStatus(pg_) != PQTRANS_IDLE)
            return annuler();
        return false;
    }
    // Until it ends, a connection lost on the way is not made again: the statements
    // left would run outside the transaction and its lock.
    enTransaction_ = true;
    const bool ok = travail() && executer("COMMIT");
    enTransaction_ = false;
    return ok || annuler();
}

bool Store::sousVerrou(const std::function<bool()>& travail)
{
    erreur_.clear();
    return transaction(travail);
}

bool modifierEnCommun(Store* base, const std::function<bool()>& travail, QString* erreur)
{
    if (!base)
        return travail();
    if (erreur)
        erreur->clear();
    if (base->sousVerrou(travail))
        return true;
    // The work's own failure says what failed; otherwise the lock was not had.
    if (erreur && erreur->isEmpty())
        *erreur = base->derniereErreur();
    return false;
}

// ---------------------------------------------------------------- Labo

namespace {
constexpr const char* kColonnesLabo =
    "Num, Labo, Nom, Tel, TelP, Email, Adresse, CommuneVM, Url, Budget, Mdp, Laboratoire, Libre1, Libre2, Libre3";

const char* nomColonne(ChampLabo c)
{
    switch (c) {
    case ChampLabo::Nom: return "Nom";
    case ChampLabo::Tel: return "Tel";
    case ChampLabo::TelP: return "TelP";
    case ChampLabo::Email: return "Email";
    case ChampLabo::Adresse: return "Adresse";
    case ChampLabo::CommuneVM: return "CommuneVM";
    case ChampLabo::Url: return "Url";
    case ChampLabo::Budget: return "Budget";
    case ChampLabo::Mdp: return "Mdp";
    case ChampLabo::Laboratoire: return "Laboratoire";
    }
    return "Nom";
}
} // namespace

namespace {
template <typename R>
LigneLabo lireLabo(const R& q)
{
    LigneLabo l;
    l.num = q.entier(0);
    QString* champs[] = {&l.labo, &l.nom, &l.tel, &l.telP, &l.email, &l.adresse, &l.communeVM,
                         &l.url, &l.budget, &l.mdp, &l.laboratoire, &l.libre1, &l.libre2, &l.libre3};
    for (int i = 0; i < 14; ++i)
        *champs[i] = q.texte(i + 1);
    return l;
}
template <typename R>
LigneVisite lireVisite(const R& q)
{
    return {q.entier(0), q.texte(1), q.texte(2), q.texte(3), q.texte(4), q.texte(5), q.texte(6)};
}
} // namespace

Lu<std::vector<LigneLabo>> Store::labosOu(const char* suite, std::initializer_list<QString> valeurs)
{
    const int avant = echecs_;
    std::vector<LigneLabo> r;
    Requete q(*this, (QByteArray("SELECT ") + kColonnesLabo + " FROM Labo " + suite).constData());
    for (const QString& v : valeurs)
        q.lier(v);
    while (q.ligne())
        r.push_back(lireLabo(q));
    return lu(avant, std::move(r));
}

Lu<std::vector<LigneLabo>> Store::labos()
{
    return labosOu("ORDER BY Num", {});
}

namespace {
// The first row of a read, if any: or that read's failure.
template <class L>
Lu<std::optional<L>> premiere(Lu<std::vector<L>> r)
{
    if (!r.ok())
        return r.echec();
    if (r->empty())
        return std::optional<L>();
    return std::optional<L>(std::move(r->front()));
}
} // namespace

Lu<std::optional<LigneLabo>> Store::laboParNom(const QString& labo)
{
    return premiere(labosOu("WHERE LaboCle = fr_cle(?) ORDER BY +Num LIMIT 1", {labo}));
}

Lu<std::optional<LigneLabo>> Store::laboParNum(qint64 num)
{
    const int avant = echecs_;
    Requete q(*this, (QByteArray("SELECT ") + kColonnesLabo + " FROM Labo WHERE Num = ?").constData());
    q.lier(num);
    std::optional<LigneLabo> r;
    if (q.ligne())
        r = lireLabo(q);
    return lu(avant, std::move(r));
}

Lu<std::vector<LigneLabo>> Store::labosParDelegue(const QString& nom)
{
    // Older stores may hold a name with surrounding blanks, which the lists show trimmed.
    if (surServeur())
        return labosOu("WHERE trim(Nom) = trim(?) COLLATE NOCASE ORDER BY Num", {nom});
    // On the file, through the representative's key: the keys of the trimmed name, or
    // of it followed by blanks, lie between it and it followed by "!" (the character
    // after the blank); those of a name led by blanks, between " " and "!".
    return labosOu("WHERE ((NomCle >= fr_cle(trim(?1)) AND NomCle < fr_cle(trim(?1)) || '!') OR "
                   "(NomCle >= ' ' AND NomCle < '!')) AND trim(Nom) = trim(?1) COLLATE NOCASE ORDER BY +Num",
                   {nom});
}

Lu<QStringList> Store::medecinsNommes()
{
    const int avant = echecs_;
    QStringList r;
    QSet<QString> vus;
    Requete q(*this, "SELECT Medecin FROM Visite UNION SELECT Medecin FROM Passage");
    while (q.ligne()) {
        const QString m = q.texte(0).trimmed();
        if (!m.isEmpty() && !vus.contains(plier(m))) {
            vus.insert(plier(m));
            r << m;
        }
    }
    std::sort(r.begin(), r.end(), [](const QString& a, const QString& b) { return plier(a) < plier(b); });
    return lu(avant, std::move(r));
}

Lu<QStringList> Store::nomsDelegues()
{
    const int avant = echecs_;
    QStringList r;
    Requete q(*this, "SELECT Nom FROM Labo ORDER BY Num");
    while (q.ligne())
        r << q.texte(0);
    return lu(avant, std::move(r));
}

qint64 Store::ajouterLabo(const QString& labo, bool* nomPris)
{
    qint64 num = -1;
    if (nomPris)
        *nomPris = false;
    const bool ok = transaction([&] {
        {
            const LecturesSurveillees lecture(*this);
            Requete deja(*this, "SELECT Num FROM Labo WHERE LaboCle = fr_cle(?) LIMIT 1");
            deja.lier(labo);
            const bool pris = deja.ligne();
            if (pris && nomPris)
                *nomPris = true;
            if (pris || lecture.echec())
                return false;
        }
        Requete ins(*this, "INSERT INTO Labo (Labo, LaboCle) VALUES (?1, fr_cle(?1))");
        if (!ins.lier(labo).executer())
            return false;
        num = dernierNum_;
        Requete maj(*this, "UPDATE Labo SET Nom = ?1, NomCle = fr_cle(?1) WHERE Num = ?2");
        return maj.lier(QStringLiteral("Nom_Labo_%1").arg(num)).lier(num).executer();
    });
    return ok ? num : -1;
}

Ecriture Store::majChampLabo(qint64 num, ChampLabo champ, const QString& valeur)
{
    erreur_.clear();
    // The column name comes from the fixed list above, never from input.
    const QByteArray sql = QByteArray("UPDATE Labo SET ") + nomColonne(champ) + " = ? WHERE Num = ?";
    Requete q(*this, sql.constData());
    if (!q.lier(valeur).lier(num).executer())
        return Ecriture::Etat::Echec;
    return changements_ > 0 ? Ecriture::Etat::Faite : Ecriture::Etat::Disparue;
}

Ecriture Store::ecrireLabo(qint64 num, const QString& nom, const std::function<bool(const LigneLabo&)>& travail)
{
    erreur_.clear();
    Ecriture::Etat etat = Ecriture::Etat::Echec;
    transaction([&] {
        const auto lu = laboParNum(num);
        if (!lu.ok())
            return false;
        const std::optional<LigneLabo>& l = *lu;
        if (!l) {
            etat = Ecriture::Etat::Disparue;
            return false;
        }
        if (!nom.isNull() && plier(l->labo.trimmed()) != plier(nom.trimmed())) {
            etat = Ecriture::Etat::Renommee;
            return false;
        }
        if (!travail(*l))
            return false;
        etat = Ecriture::Etat::Faite;
        return true;
    });
    return etat;
}

Ecriture Store::renommerLabo(qint64 num, const QString& ancien, const QString& nouveau,
                             const std::function<bool()>& copieAvant)
{
    bool pris = false;
    const Ecriture e = ecrireLabo(num, ancien, [&](const LigneLabo& l) {
        const LecturesSurveillees lecture(*this);
        Requete autre(*this, "SELECT Num FROM Labo WHERE LaboCle = fr_cle(?1) AND Num <> ?2 LIMIT 1");
        autre.lier(nouveau).lier(num);
        pris = autre.ligne();
        if (pris || lecture.echec() || (copieAvant && !pg_ && !copieAvant()))
            return false;
        Requete labo(*this, "UPDATE Labo SET Labo = ?1, LaboCle = fr_cle(?1) WHERE Num = ?2");
        if (!labo.lier(nouveau).lier(num).executer())
            return false;
        // Visits and allowances know their laboratory by its name: they follow it.
        for (const char* sql : {"UPDATE Visite SET Labo = ?1, LaboCle = fr_cle(?1) WHERE LaboCle = fr_cle(?2)",
                                "UPDATE Passage SET Labo = ?1, LaboCle = fr_cle(?1) WHERE LaboCle = fr_cle(?2)"}) {
            Requete q(*this, sql);
            if (!q.lier(nouveau).lier(l.labo).executer())
                return false;
        }
        return true;
    });
    return pris ? Ecriture::Etat::NomPris : e;
}

Ecriture Store::supprimerLabo(qint64 num, const QString& labo, const std::function<bool()>& copieAvant)
{
    return ecrireLabo(num, labo, [&](const LigneLabo& l) {
        if (copieAvant && !pg_ && !copieAvant())
            return false;
        Requete q(*this, "DELETE FROM Labo WHERE Num = ?");
        if (!q.lier(num).executer())
            return false;
        for (const char* sql : {"DELETE FROM Visite WHERE LaboCle = fr_cle(?)", "DELETE FROM Passage WHERE LaboCle = fr_cle(?)"}) {
            Requete r(*this, sql);
            if (!r.lier(l.labo).executer())
                return false;
        }
        return true;
    });
}

// ---------------------------------------------------------------- Visite

namespace {
constexpr const char* kColonnesVisite = "SELECT Num, Medecin, Labo, Jour, Mois, An, Heure FROM Visite ";
}

Lu<std::vector<LigneVisite>> Store::visitesOu(const char* suite, std::initializer_list<QString> valeurs)
{
    const int avant = echecs_;
    std::vector<LigneVisite> r;
    Requete q(*this, (QByteArray(kColonnesVisite) + suite).constData());
    for (const QString& v : valeurs)
        q.lier(v);
    while (q.ligne())
        r.push_back(lireVisite(q));
    return lu(avant, std::move(r));
}

Lu<std::vector<LigneVisite>> Store::visitesMedecin(const QString& medecin)
{
    // No order: the callers sort, and the index gives the rows without a table visit.
    return visitesOu("WHERE MedecinCle = fr_cle(?)", {medecin});
}

// The lookups sort their few rows by "+Num", not "Num": an index whose rows come in Num
// order (an index of the year alone holds the year's visits so) would spare the engine that sort, and
// on a store without statistics the engine takes it for that, reading a whole year of
// visits for one doctor's day. "+Num" is a value, not the column: no index gives its
// order, and the index of the lookup is the one chosen, statistics or not.
Lu<std::vector<LigneVisite>> Store::visitesMois(const QString& medecin, const QString& an, const QString& mois)
{
    return visitesOu("WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? ORDER BY +Num", {medecin, an, mois});
}

Lu<std::vector<std::pair<QString, int>>> Store::compterVisitesParJour(const QString& medecin, const QString& an,
                                                                     const QString& mois)
{
    const int avant = echecs_;
    // Counted on the doctor's index alone: a month of a busy practice holds hundreds of
    // visits, of which the grid shows only the number per day.
    std::vector<std::pair<QString, int>> r;
    Requete q(*this, "SELECT Jour, count(*) FROM Visite WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? "
                     "GROUP BY Jour");
    q.lier(medecin).lier(an).lier(mois);
    while (q.ligne())
        r.emplace_back(q.texte(0), int(q.entier(1)));
    return lu(avant, std::move(r));
}

Lu<std::vector<LigneVisite>> Store::visitesJour(const QString& medecin, const QString& jour, const QString& mois,
                                                const QString& an)
{
    return visitesOu("WHERE MedecinCle = fr_cle(?) AND An = ? AND Mois = ? AND Jour = ? ORDER BY +Num", {medecin, an, mois, jour});
}

Lu<std::vector<LigneVisite>> Store::visitesLaboMedecin(const QString& labo, const QString& medecin)
{
    return visitesOu("WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) ORDER BY +Num", {labo, medecin});
}

namespace {
constexpr const char* kDateVisite = "(CAST(An AS INTEGER), CAST(Mois AS INTEGER), CAST(Jour AS INTEGER))";
} // namespace

Lu<std::vector<LigneVisite>> Store::visitesMedecinDuJour(const QString& medecin, const QDate& jour)
{
    const int avant = echecs_;
    std::vector<LigneVisite> r;
    // "Num", not "+Num" here: the date index gives a day's rows in Num order, which
    // makes it the index chosen, statistics or not (with "+Num" the engine would read
    // all the doctor's visits through Visite_Medecin_An_Mois, which holds them all).
    Requete q(*this, (QByteArray(kColonnesVisite) + "WHERE MedecinCle = fr_cle(?) AND " + kDateVisite +
                      " = (?, ?, ?) ORDER BY Num")
                         .constData());
    q.lier(medecin).lier(qint64(jour.year())).lier(qint64(jour.month())).lier(qint64(jour.day()));
    while (q.ligne())
        r.push_back(lireVisite(q));
    return lu(avant, std::move(r));
}

Lu<std::vector<LigneVisite>> Store::visitesMedecinAvant(const QString& medecin, const CleDate& avant, int nombre,
                                                       std::vector<CleDate>* cles)
{
    const int echecsAvant = echecs_;
    // A failed read leaves no half-read dates behind.
    const auto resultat = [&](std::vector<LigneVisite> r) {
        auto l = lu(echecsAvant, std::move(r));
        if (!l.ok())
            cles->clear();
        return l;
    };
    // By the index on the date's numbers, newest first. The limit may cut the last day
    // read: its rows are left out, and that day is read again whole.
    static const QByteArray avantSql = QByteArray("SELECT Num, Medecin, Labo, Jour, Mois, An, Heure, CAST(An AS INTEGER), "
                                       "CAST(Mois AS INTEGER), CAST(Jour AS INTEGER) FROM Visite WHERE MedecinCle = fr_cle(?) AND ") + kDateVisite +
                                       " < (?, ?, ?) ORDER BY CAST(An AS INTEGER) DESC, CAST(Mois AS INTEGER) DESC, "
                                       "CAST(Jour AS INTEGER) DESC, Num DESC LIMIT ?";
    static const QByteArray jourSql = QByteArray(kColonnesVisite) + "WHERE MedecinCle = fr_cle(?) AND " + kDateVisite +
                                      " = (?, ?, ?) ORDER BY Num DESC";
    std::vector<LigneVisite> r;
    cles->clear();
    int depuis = 0;
    {
        Requete q(*this, avantSql.constData());
        q.lier(medecin).lier(avant.an).lier(avant.mois).lier(avant.jour).lier(qint64(nombre));
        while (q.ligne()) {
            const CleDate cle{q.entier(7), q.entier(8), q.entier(9)};
            if (cles->empty() || cle != cles->back())
                depuis = int(r.size());
            cles->push_back(cle);
            r.push_back(lireVisite(q));
        }
    }
    if (int(r.size()) < nombre || r.empty())
        return resultat(std::move(r));
    const CleDate dernier = cles->back();
    r.resize(std::size_t(depuis));
    cles->resize(std::size_t(depuis));
    Requete q(*this, jourSql.constData());
    q.lier(medecin).lier(dernier.an).lier(dernier.mois).lier(dernier.jour);
    while (q.ligne()) {
        r.push_back(lireVisite(q));
        cles->push_back(dernier);
    }
    return resultat(std::move(r));
}

Lu<int> Store::compterVisitesLaboMedecinAn(const QString& labo, const QString& medecin, const QString& an)
{
    const int avant = echecs_;
    Requete q(*this, "SELECT COUNT(*) FROM Visite WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) AND An = ?");
    q.lier(labo).lier(medecin).lier(an);
    const int n = q.ligne() ? int(q.entier(0)) : 0;
    return lu(avant, n);
}

qint64 Store::ajouterVisite(const LigneVisite& v)
{
    Requete q(*this, "INSERT INTO Visite (Medecin, Labo, Jour, Mois, An, Heure, MedecinCle, LaboCle) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, fr_cle(?1), fr_cle(?2))");
    q.lier(v.medecin).lier(v.labo).lier(v.jour).lier(v.mois).lier(v.an).lier(v.heure);
    if (!q.executer())
        return -1;
    return dernierNum_;
}

Lu<bool> Store::visiteExiste(const LigneVisite& v)
{
    const int avant = echecs_;
    Requete d(*this, "SELECT 1 FROM Visite WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) AND Jour = ? AND Mois = ? "
                     "AND An = ? LIMIT 1");
    d.lier(v.labo).lier(v.medecin).lier(v.jour).lier(v.mois).lier(v.an);
    const bool existe = d.ligne();
    return lu(avant, existe);
}

Store::Reservation Store::reserverVisite(const LigneVisite& v,
                                        const std::function<bool(int, const QString&)>& accepter,
                                        const std::function<bool()>& presents)
{
    Reservation r;
    erreur_.clear();
    // A failed read below fails the transaction: it is never taken for "no visit" or
    // "no allowance". presents() reads on its own: it leaves erreur_ set when it fails.
    const bool ok = transaction([&] {
        // A laboratory or a doctor removed or renamed elsewhere since it was chosen
        // here: a visit saved under its name would belong to no one.
        if (presents) {
            const bool la = presents();
            if (!erreur_.isEmpty())
                return false;
            if (!la) {
                r.etat = Reservation::Etat::Disparu;
                return false;
            }
        }
        const auto existe = visiteExiste(v);
        if (!existe.ok())
            return false;
        if (*existe) {
            r.etat = Reservation::Etat::Doublon;
            return false;
        }
        const auto nombre = compterVisitesLaboMedecinAn(v.labo, v.medecin, v.an);
        const auto p = passage(v.labo, v.medecin);
        if (!nombre.ok() || !p.ok())
            return false;
        r.nombre = *nombre;
        r.passage = *p ? (*p)->passage : QString();
        if (!accepter(r.nombre, r.passage)) {
            r.etat = Reservation::Etat::Refusee;
            return false;
        }
        return ajouterVisite(v) >= 0;
    });
    if (ok)
        r.etat = Reservation::Etat::Enregistree;
    return r;
}

bool Store::ajouterVisites(const std::vector<LigneVisite>& visites)
{
    return transaction([&] {
        for (const LigneVisite& v : visites)
            if (ajouterVisite(v) < 0)
                return false;
        return true;
    });
}

bool Store::supprimerVisite(const QString& jour, const QString& mois, const QString& an, const QString& labo,
                            const QString& medecin)
{
    erreur_.clear();
    Requete q(*this, "DELETE FROM Visite WHERE Num = (SELECT Num FROM Visite WHERE Jour = ? AND Mois = ? AND An = ? "
                     "AND LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) ORDER BY +Num LIMIT 1)");
    q.lier(jour).lier(mois).lier(an).lier(labo).lier(medecin);
    if (!q.executer())
        return false;
    return changements_ > 0;
}

bool Store::supprimerVisiteNum(qint64 num, const QString& labo, const QString& medecin)
{
    erreur_.clear();
    Requete q(*this, "DELETE FROM Visite WHERE Num = ? AND LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?)");
    q.lier(num).lier(labo).lier(medecin);
    if (!q.executer())
        return false;
    return changements_ > 0;
}

// ---------------------------------------------------------------- Passage

Ecriture Store::accorderPassages(qint64 numLabo, const QStringList& medecins, const QString& valeur)
{
    return ecrireLabo(numLabo, QString(), [&](const LigneLabo& l) {
        for (const QString& m : medecins) {
            Requete maj(*this, "UPDATE Passage SET Passage = ? WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?)");
            if (!maj.lier(valeur).lier(l.labo).lier(m).executer())
                return false;
            if (changements_ == 0) {
                Requete ins(*this, "INSERT INTO Passage (Labo, Medecin, Passage, LaboCle, MedecinCle) "
                                      "VALUES (?1, ?2, ?3, fr_cle(?1), fr_cle(?2))");
                if (!ins.lier(l.labo).lier(m).lier(valeur).executer())
                    return false;
            }
        }
        return true;
    });
}

bool Store::ajouterPassages(const std::vector<std::pair<QString, QString>>& paires)
{
    if (paires.empty())
        return true;
    return transaction([&] {
        for (const auto& [labo, medecin] : paires) {
            Requete q(*this, "INSERT INTO Passage (Labo, Medecin, LaboCle, MedecinCle) "
                             "VALUES (?1, ?2, fr_cle(?1), fr_cle(?2))");
            if (!q.lier(labo).lier(medecin).executer())
                return false;
        }
        return true;
    });
}

Lu<std::optional<LignePassage>> Store::passage(const QString& labo, const QString& medecin)
{
    const int avant = echecs_;
    Requete q(*this, "SELECT Num, Labo, Medecin, Passage FROM Passage WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) "
                     "ORDER BY +Num LIMIT 1");
    q.lier(labo).lier(medecin);
    std::optional<LignePassage> r;
    if (q.ligne())
        r = LignePassage{q.entier(0), q.texte(1), q.texte(2), q.texte(3)};
    return lu(avant, std::move(r));
}

bool Store::fixerPassage(qint64 num, const QString& valeur)
{
    Requete q(*this, "UPDATE Passage SET Passage = ? WHERE Num = ?");
    return q.lier(valeur).lier(num).executer();
}

Lu<std::vector<LignePassage>> Store::passages()
{
    const int avant = echecs_;
    std::vector<LignePassage> r;
    Requete q(*this, "SELECT Num, Labo, Medecin, Passage FROM Passage ORDER BY Num");
    while (q.ligne())
        r.push_back({q.entier(0), q.texte(1), q.texte(2), q.texte(3)});
    return lu(avant, std::move(r));
}

// ---------------------------------------------------------------- The year's review

namespace {
// A month's count added to the year's: "3" and "03" are one month; a text that is no
// month (0, 13) is not counted.
void ajouterAuMois(std::array<int, 12>& annee, const QString& mois, qint64 nombre)
{
    const int m = mois.trimmed().toInt();
    if (m >= 1 && m <= 12)
        annee[std::size_t(m - 1)] += int(nombre);
}
} // namespace

Lu<Store::BilanLu> Store::lireBilan(const QString& an, const QString& medecin, const QDate& jour)
{
    const int avant = echecs_;
    // The visits before jour: all of a past year's, none of a year to come.
    const int annee = an.trimmed().toInt();
    const qint64 moisAvant = annee < jour.year() ? 13 : annee > jour.year() ? 0 : jour.month();
    const qint64 jourAvant = annee == jour.year() ? jour.day() : 0;
    const bool tous = medecin.isEmpty();
    const bool serveur = surServeur();
    // One statement: the year's visits counted by laboratory (kind 0) and by month (3),
    // the allowance rows (1) and the laboratories (2), told apart by their first column;
    // the year's visits are gone through once.
    // - A server groups by the name as spelt (grouped under its collation, which folds
    //   letter case, it takes twice as long) and by month in the same pass: grouping
    //   sets, a hash table each.
    // - A store file, for every doctor, reads the year's index in its order (key,
    //   month, day) and groups by laboratory and month without sorting (kind 4, the
    //   month's text third): each laboratory's months come one after the other, and are
    //   added up here. The key is not the name: the Labo rows give it.
    // - A store file, for a doctor, reads his index alone (the name is in it, but not
    //   in the laboratory's order): his months are a second read of the same index.
    QString visites;
    if (serveur)
        visites = QStringLiteral("SELECT CASE WHEN GROUPING(Labo COLLATE \"C\") = 0 THEN 0 ELSE 3 END, Labo COLLATE "
                                 "\"C\", Mois, %1, count(*), NULL, 0 FROM Visite WHERE %2An = ?1 GROUP BY GROUPING SETS "
                                 "((Labo COLLATE \"C\"), (Mois)) ");
    else if (tous)
        visites = QStringLiteral("SELECT 4, LaboCle, Mois, %1, count(*), NULL, 0 FROM Visite WHERE %2An = ?1 GROUP BY "
                                 "LaboCle, Mois ");
    else
        visites = QStringLiteral("SELECT 0, Labo, NULL, %1, count(*), NULL, 0 FROM Visite WHERE %2An = ?1 GROUP BY "
                                 "Labo ");
    // The visits before (month, day) ?M, ?J as the booking reads a date (the leading
    // whole number of each text). A server reads each row's texts through a function,
    // which costs more than the rest of the statement: a month written as the programs
    // write it ("3" or "03") is looked up in a set of such texts instead (a hash), the
    // function kept for the others. The sets are made of the month's number alone.
    const auto avantLe = [&]() -> QString {
        if (moisAvant == 13)
            return QStringLiteral("count(*)");
        if (moisAvant == 0)
            return QStringLiteral("0");
        const QString exact = QStringLiteral("(CAST(Mois AS INTEGER), CAST(Jour AS INTEGER)) < (?M, ?J)");
        if (!serveur)
            return QStringLiteral("sum(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(exact);
        // "WHEN Mois IN (…) THEN r" for the months de to a (none: no branch; a set holding
        // some other text would take a month that is no month with it).
        const auto quand = [](int de, int a, const QString& alors) {
            QStringList t;
            for (int m = de; m <= a; ++m) {
                t << QStringLiteral("'%1'").arg(m);
                if (m < 10)
                    t << QStringLiteral("'0%1'").arg(m);
            }
            return t.isEmpty() ? QString() : QStringLiteral("WHEN Mois IN (%1) THEN %2 ").arg(t.join(QLatin1Char(',')), alors);
        };
        const int m = int(moisAvant);
        return QStringLiteral("sum(CASE %1%2%3WHEN %4 THEN 1 ELSE 0 END)")
            .arg(quand(1, m - 1, QStringLiteral("1")),
                 quand(m, m, QStringLiteral("CASE WHEN CAST(Jour AS INTEGER) < ?J THEN 1 ELSE 0 END")),
                 quand(m + 1, 12, QStringLiteral("0")), exact);
    };
    // The year ?1, the doctor ?2, then the day when the statement compares with it.
    const bool dateComparee = moisAvant > 0 && moisAvant < 13;
    const QString avantLeJour = avantLe()
                                    .replace(QLatin1String("?M"), tous ? QStringLiteral("?2") : QStringLiteral("?3"))
                                    .replace(QLatin1String("?J"), tous ? QStringLiteral("?3") : QStringLiteral("?4"));
    const QString duMedecin = tous ? QString() : QStringLiteral("MedecinCle = fr_cle(?2) AND ");
    // The allowances and the laboratories first: a server sends them while it goes
    // through the year's visits, and they are read meanwhile (row by row).
    const QByteArray sql =
        (QStringLiteral("SELECT 1, Labo, Medecin, 0, 0, Passage, Num FROM Passage ") +
         (tous ? QString() : QStringLiteral("WHERE MedecinCle = fr_cle(?2) ")) +
         QStringLiteral("UNION ALL SELECT 2, Labo, NULL, 0, 0, NULL, Num FROM Labo UNION ALL ") +
         visites.arg(avantLeJour, duMedecin))
            .toUtf8();
    Requete q(*this, sql.constData());
    q.parLigne();
    q.lier(an);
    if (!tous)
        q.lier(medecin);
    if (dateComparee)
        q.lier(moisAvant).lier(jourAvant);
    BilanLu r;
    r.serveur = serveur;
    // Texts repeat from row to row: each laboratory's months, every doctor's allowances
    // (a few numbers, over and over).
    Requete::TextesRepetes<1> labos, cles;
    Requete::TextesRepetes<16> medecins, mois, accordes;
    while (q.ligne()) {
        switch (q.entier(0)) {
        case 0: r.visites.push_back({q.texte(1), int(q.entier(3)), int(q.entier(4))}); break;
        case 1:
            r.passages.push_back({q.entier(6), q.texte(1, labos), q.texte(2, medecins), q.texte(5, accordes)});
            break;
        case 3: ajouterAuMois(r.mois, q.texte(2), q.entier(4)); break;
        case 4: {
            const QString cle = q.texte(1, cles);
            if (r.visites.empty() || r.visites.back().labo != cle)
                r.visites.push_back({cle, 0, 0});
            r.visites.back().avant += int(q.entier(3));
            r.visites.back().total += int(q.entier(4));
            ajouterAuMois(r.mois, q.texte(2, mois), q.entier(4));
            break;
        }
        default: r.labos << q.texte(1); break;
        }
    }
    if (!serveur && !tous && echecs_ == avant) {
        const auto parMois = compterVisitesParMois(an, medecin);
        if (parMois.ok())
            r.mois = *parMois;
    }
    return lu(avant, std::move(r));
}

Lu<std::array<int, 12>> Store::compterVisitesParMois(const QString& an, const QString& medecin)
{
    const int avant = echecs_;
    // On a store file, grouped in the order of the index read, which the engine then need
    // not sort: a doctor's by month; every doctor's by laboratory and month (a year of a
    // large practice is a hundred thousand visits, a few thousand such groups), added up
    // here. A server groups them in a hash table. "3" and "03" are one month.
    Requete q(*this, !medecin.isEmpty() ? "SELECT Mois, count(*) FROM Visite WHERE MedecinCle = fr_cle(?2) AND An = ?1 "
                                          "GROUP BY Mois"
                     : surServeur()     ? "SELECT Mois, count(*) FROM Visite WHERE An = ?1 GROUP BY Mois"
                                        : "SELECT Mois, count(*) FROM Visite WHERE An = ?1 GROUP BY LaboCle, Mois");
    q.lier(an);
    if (!medecin.isEmpty())
        q.lier(medecin);
    std::array<int, 12> r{};
    while (q.ligne())
        ajouterAuMois(r, q.texte(0), q.entier(1));
    return lu(avant, r);
}

bool Store::supprimerMedecin(const QString& medecin)
{
    return transaction([&] {
        for (const char* sql : {"DELETE FROM Visite WHERE MedecinCle = fr_cle(?)", "DELETE FROM Passage WHERE MedecinCle = fr_cle(?)"}) {
            Requete q(*this, sql);
            if (!q.lier(medecin).executer())
                return false;
        }
        return true;
    });
}

// ---------------------------------------------------------------- Produit

namespace {
template <typename R>
LigneProduit lireProduit(const R& q)
{
    return {q.entier(0), q.texte(1), q.texte(2), q.texte(3), QDate::fromString(q.texte(4), Qt::ISODate),
            q.texte(5)};
}
} // namespace

qint64 Store::ajouterProduit(const LigneProduit& p)
{
    Requete q(*this, "INSERT INTO Produit (Medecin, Labo, Delegue, Date, Produit, MedecinCle, LaboCle, DelegueCle) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, fr_cle(?1), fr_cle(?2), fr_cle(?3))");
    q.lier(p.medecin).lier(p.labo).lier(p.delegue).lier(p.date.toString(Qt::ISODate)).lier(p.produit);
    if (!q.executer())
        return -1;
    return dernierNum_;
}

Lu<std::vector<LigneProduit>> Store::produitsOu(const char* suite, std::initializer_list<QString> valeurs)
{
    const int avant = echecs_;
    std::vector<LigneProduit> r;
    Requete q(*this, (QByteArray("SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit ") + suite).constData());
    for (const QString& v : valeurs)
        q.lier(v);
    while (q.ligne())
        r.push_back(lireProduit(q));
    return lu(avant, std::move(r));
}

Lu<std::optional<LigneProduit>> Store::produitVisite(const QString& labo, const QString& medecin, const QDate& date)
{
    return premiere(produitsOu("WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) AND Date = ? ORDER BY +Num LIMIT 1",
                               {labo, medecin, date.toString(Qt::ISODate)}));
}

bool Store::majProduit(qint64 num, const LigneProduit& p)
{
    Requete q(*this, "UPDATE Produit SET Medecin = ?1, Labo = ?2, Delegue = ?3, Date = ?4, Produit = ?5, MedecinCle = fr_cle(?1), "
                     "LaboCle = fr_cle(?2), DelegueCle = fr_cle(?3) WHERE Num = ?6");
    q.lier(p.medecin).lier(p.labo).lier(p.delegue).lier(p.date.toString(Qt::ISODate)).lier(p.produit).lier(num);
    return q.executer();
}

bool Store::supprimerProduit(qint64 num)
{
    Requete q(*this, "DELETE FROM Produit WHERE Num = ?");
    return q.lier(num).executer();
}

Lu<std::vector<LigneProduit>> Store::produitsMedecin(const QString& medecin)
{
    return produitsOu("WHERE MedecinCle = fr_cle(?) ORDER BY +Num", {medecin});
}

Lu<std::vector<LigneProduit>> Store::produitsMedecinAvant(const QString& medecin, const QString& avant, int nombre,
                                                         QStringList* dates)
{
    const int echecsAvant = echecs_;
    // A failed read leaves no half-read dates behind.
    const auto resultat = [&](std::vector<LigneProduit> r) {
        auto l = lu(echecsAvant, std::move(r));
        if (!l.ok())
            dates->clear();
        return l;
    };
    // Newest first by the doctor's date index; the last day read, which the limit may
    // cut, is read again whole. A date that is not one (empty, NULL) sorts last.
    static const QByteArray colonnes = "SELECT Num, Medecin, Labo, Delegue, Date, Produit FROM Produit ";
    std::vector<LigneProduit> r;
    dates->clear();
    QString dernier;
    int depuis = 0;
    {
        // Within a day the order is the history's own (it sorts each day's lines).
        static const QByteArray tout = colonnes + "WHERE MedecinCle = fr_cle(?) ORDER BY Date DESC LIMIT ?";
        static const QByteArray suite = colonnes + "WHERE MedecinCle = fr_cle(?) AND Date < ? ORDER BY Date DESC LIMIT ?";
        Requete q(*this, avant.isEmpty() ? tout.constData() : suite.constData());
        q.lier(medecin);
        if (!avant.isEmpty())
            q.lier(avant);
        q.lier(qint64(nombre));
        while (q.ligne()) {
            const QString d = q.texte(4);
            if (r.empty() || d != dernier)
                depuis = int(r.size());
            dernier = d;
            dates->append(d);
            r.push_back(lireProduit(q));
        }
    }
    if (int(r.size()) < nombre || r.empty())
        return resultat(std::move(r));
    r.resize(std::size_t(depuis));
    dates->resize(depuis);
    static const QByteArray jour = colonnes + "WHERE MedecinCle = fr_cle(?) AND Date = ? ORDER BY +Num DESC";
    static const QByteArray sansDate =
        colonnes + "WHERE MedecinCle = fr_cle(?) AND (Date IS NULL OR Date = '') ORDER BY +Num DESC";
    Requete q(*this, dernier.isEmpty() ? sansDate.constData() : jour.constData());
    q.lier(medecin);
    if (!dernier.isEmpty())
        q.lier(dernier);
    while (q.ligne()) {
        dates->append(dernier);
        r.push_back(lireProduit(q));
    }
    return resultat(std::move(r));
}

Lu<std::vector<LigneProduit>> Store::produitsDelegue(const QString& delegue, const QString& medecin)
{
    return produitsOu("WHERE DelegueCle = fr_cle(?) AND MedecinCle = fr_cle(?) ORDER BY +Num", {delegue, medecin});
}

Lu<std::vector<LigneProduit>> Store::produitsLabo(const QString& labo, const QString& medecin)
{
    return produitsOu("WHERE LaboCle = fr_cle(?) AND MedecinCle = fr_cle(?) ORDER BY +Num", {labo, medecin});
}

Lu<std::vector<LigneProduit>> Store::chercherProduits(const QString& texte, const QString& medecin)
{
    // The search runs on the doctor's date index, which holds the products; only the rows
    // found are read.
    if (!surServeur())
        return produitsOu("WHERE Num IN (SELECT Num FROM Produit WHERE MedecinCle = fr_cle(?) AND "
                          "fr_contient(Produit, ?)) ORDER BY Num",
                          {medecin, texte});
    // A server's index entry has a size limit: its search index holds the products up to a
    // length, and the few longer lists have an index of their own. The rows found are then
    // read by number (a hash join would read the whole table).
    static const QByteArray serveur =
        QStringLiteral("WHERE Num = ANY (ARRAY(SELECT Num FROM Produit WHERE MedecinCle = fr_cle(?1) AND "
                       "octet_length(Produit) <= %1 AND fr_contient(Produit, ?2) UNION ALL SELECT Num FROM Produit "
                       "WHERE MedecinCle = fr_cle(?1) AND octet_length(Produit) > %1 AND fr_contient(Produit, ?2))) "
                       "ORDER BY Num")
            .arg(kProduitIndexe)
            .toUtf8();
    return produitsOu(serveur.constData(), {medecin, texte});
}

Lu<std::vector<LigneProduit>> Store::produits()
{
    return produitsOu("ORDER BY Num", {});
}

// ---------------------------------------------------------------- whole store

Lu<QStringList> Store::tables()
{
    const int avant = echecs_;
    QStringList r;
    Requete q(*this, pg_ ? "SELECT table_name::text FROM information_schema.tables WHERE table_schema = "
                           "current_schema() AND table_type = 'BASE TABLE' ORDER BY 1"
                         : "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER "
                           "BY name");
    while (q.ligne())
        r << q.texte(0);
    return lu(avant, std::move(r));
}

int Store::purgerAnnee(const QString& an, const std::function<bool()>& copieAvant)
{
    int n = -1;
    transaction([&] {
        {
            // Nothing to delete, nothing to copy.
            Requete q(*this, "SELECT 1 FROM Visite WHERE An = ? LIMIT 1");
            if (!q.lier(an).ligne()) {
                if (q.echec())
                    return false;
                n = 0;
                return true;
            }
        }
        // The copy is made here, under the write lock this transaction holds and before
        // anything is changed: no other workstation can book between the copy and the
        // deletion, so the copy holds every visit the purge removes.
        if (copieAvant && !pg_ && !copieAvant())
            return false;
        Requete q(*this, "DELETE FROM Visite WHERE An = ?");
        if (!q.lier(an).executer())
            return false;
        n = int(changements_);
        return true;
    });
    return n;
}

bool Store::modifieeAilleurs()
{
    if (pg_) {
        // A lost connection (the server stopped, the network down) is made again from
        // here as from any statement, so that the window follows again by itself.
        if (connexionPerdue() && !retablirConnexion())
            return false;
        // The server's word that a commit changed the visits, this connection's own
        // commits left out.
        PQconsumeInput(pg_);
        bool autre = false;
        while (PGnotify* n = PQnotifies(pg_)) {
            autre = autre || n->be_pid != PQbackendPID(pg_);
            PQfreemem(n);
        }
        // What was committed while the connection was gone was told to a session that
        // no longer exists (and a word heard just before, whose reading then failed, is
        // used up): everything is read again once the connection is back.
        const bool change = (versionDonnees_ >= 0 && autre) || std::exchange(reprise_, false);
        versionDonnees_ = 0;
        return change;
    }
    // This runs every few seconds while the program is open: the hourly look at the
    // statistics that SQLite advises for a connection kept open.
    if (optimisation_.isValid() && optimisation_.elapsed() > 3600 * 1000)
        optimiser("PRAGMA optimize");
    // The engine's count of the commits other connections made to the file: one page
    // read, from the cache when nothing changed.
    sqlite3_stmt* st = nullptr;
    qint64 version = versionDonnees_;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    const bool change = versionDonnees_ >= 0 && version != versionDonnees_;
    versionDonnees_ = version;
    return change;
}

QString Store::verifierIntegrite()
{
    // A server checks its own pages (checksums, its write-ahead log); what it can be
    // asked is whether it answers.
    if (pg_) {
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
    if (pg_)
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
    if (pg_) {
        for (const char* t : {"Labo", "Visite", "Passage", "Produit"})
            if (!executer(QStringLiteral("REINDEX TABLE \"%1\"").arg(QLatin1String(t)).toUtf8().constData()))
                return false;
        return true;
    }
    return executer("REINDEX");
}

bool Store::nettoyerServeur()
{
    if (!pg_)
        return false;
    for (const char* t : {"Labo", "Visite", "Passage", "Produit"})
        if (!executer(QStringLiteral("VACUUM (ANALYZE) \"%1\"").arg(QLatin1String(t)).toUtf8().constData()))
            return false;
    return true;
}

bool Store::compacterVers(const QString& cible)
{
    if (pg_) {
        erreur_ = QStringLiteral("une base sur un serveur ne se copie pas dans un fichier de cette façon");
        return false;
    }
    Requete q(*this, "VACUUM INTO ?");
    return q.lier(cible).executer();
}

bool Store::recopierTablesVers(const QString& cible)
{
    if (pg_) {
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
    if (!executer("BEGIN"))
        return fin(false);
    for (const QString& t : *noms) {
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

// ---------------------------------------------------------------- Publication

Lu<std::vector<Store::VisiteAPublier>> Store::visitesAPublier(qint64 apres, int nombre)
{
    const int avant = echecs_;
    std::vector<VisiteAPublier> r;
    Requete q(*this, "SELECT Num, Jeton FROM APublier WHERE Num > ? ORDER BY Num LIMIT ?");
    q.lier(apres).lier(qint64(nombre));
    while (q.ligne())
        r.push_back({q.entier(0), q.texte(1)});
    return lu(avant, std::move(r));
}

Lu<qint64> Store::compterAPublier()
{
    const int avant = echecs_;
    Requete q(*this, "SELECT COUNT(*) FROM APublier");
    const qint64 n = q.ligne() ? q.entier(0) : 0;
    return lu(avant, n);
}

Lu<QString> Store::reglagePublie()
{
    const int avant = echecs_;
    Requete q(*this, "SELECT Reglage FROM PublicationEtat WHERE Num = 1");
    const QString r = q.ligne() ? q.texte(0) : QString();
    return lu(avant, r);
}

bool Store::fixerReglagePublie(const QString& reglage)
{
    erreur_.clear();
    return transaction([&] {
        Requete lu(*this, "SELECT Reglage FROM PublicationEtat WHERE Num = 1");
        const bool present = lu.ligne();
        if (lu.echec())
            return false;
        if (present && lu.texte(0) == reglage)
            return true;
        if (reglage.isEmpty()) {
            Requete arret(*this, "DELETE FROM PublicationEtat");
            Requete vider(*this, "DELETE FROM APublier");
            return arret.executer() && vider.executer();
        }
        // Every visit of the book, and every event the server holds (a visit gone since,
        // or one to move to another calendar).
        Requete livre(*this, "INSERT INTO APublier (Num, Jeton) SELECT Num, CAST(random() AS TEXT) FROM Visite "
                             "WHERE true ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton");
        Requete serveur(*this, "INSERT INTO APublier (Num, Jeton) SELECT Num, CAST(random() AS TEXT) FROM Publiee "
                               "WHERE true ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton");
        Requete oublier(*this, "DELETE FROM PublicationEtat");
        Requete noter(*this, "INSERT INTO PublicationEtat (Num, Reglage) VALUES (1, ?)");
        return livre.executer() && serveur.executer() && oublier.executer() && noter.lier(reglage).executer();
    });
}

Lu<std::optional<Store::EvenementPublie>> Store::evenementPublie(qint64 num)
{
    const int avant = echecs_;
    std::optional<EvenementPublie> r;
    Requete q(*this, "SELECT Ressource, ETag, Empreinte, Sequence FROM Publiee WHERE Num = ?");
    q.lier(num);
    if (q.ligne())
        r = EvenementPublie{q.texte(0), q.texte(1), q.texte(2), int(q.entier(3))};
    return lu(avant, r);
}

bool Store::noterPublication(qint64 num, const QString& jeton, const std::optional<EvenementPublie>& e)
{
    erreur_.clear();
    return transaction([&] {
        Requete oublier(*this, "DELETE FROM Publiee WHERE Num = ?");
        if (!oublier.lier(num).executer())
            return false;
        if (e) {
            Requete noter(*this,
                          "INSERT INTO Publiee (Num, Ressource, ETag, Empreinte, Sequence) VALUES (?, ?, ?, ?, ?)");
            if (!noter.lier(num).lier(e->ressource).lier(e->etag).lier(e->empreinte).lier(qint64(e->sequence)).executer())
                return false;
        }
        Requete retirer(*this, "DELETE FROM APublier WHERE Num = ? AND Jeton = ?");
        return retirer.lier(num).lier(jeton).executer();
    });
}

bool Store::adopterEvenements(const std::vector<EvenementTrouve>& trouves)
{
    erreur_.clear();
    return transaction([&] {
        for (const EvenementTrouve& t : trouves) {
            Requete lu(*this, "SELECT Ressource, ETag FROM Publiee WHERE Num = ?");
            lu.lier(t.num);
            const bool note = lu.ligne();
            if (lu.echec())
                return false;
            if (note && (lu.texte(0) != t.ressource || lu.texte(1) == t.etag))
                continue;
            if (!note) {
                Requete noter(*this, "INSERT INTO Publiee (Num, Ressource, ETag, Empreinte, Sequence) "
                                     "VALUES (?, ?, ?, '', 0)");
                if (!noter.lier(t.num).lier(t.ressource).lier(t.etag).executer())
                    return false;
            } else {
                // Changed there: what it says is no longer known, so it is sent again.
                Requete oublier(*this, "UPDATE Publiee SET Empreinte = '' WHERE Num = ?");
                if (!oublier.lier(t.num).executer())
                    return false;
            }
            Requete file(*this, "INSERT INTO APublier (Num, Jeton) VALUES (?, CAST(random() AS TEXT)) "
                                "ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton");
            if (!file.lier(t.num).executer())
                return false;
        }
        return true;
    });
}

namespace {
// The server's advisory lock of the publication turn: any number the practice's
// database uses for nothing else.
constexpr qint64 kVerrouPublication = 0x43616c76'00000001; // "Calv", 1
} // namespace

bool Store::prendrePublication()
{
    if (pg_) {
        // Taken and let go in pairs: a session's advisory locks stack.
        if (publicationServeur_)
            return true;
        Requete q(*this, QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1) THEN 1 ELSE 0 END").arg(kVerrouPublication).toUtf8().constData());
        if (!q.ligne())
            return true; // the server is away: the round says so, and takes nothing
        publicationServeur_ = q.entier(0) == 1;
        return publicationServeur_;
    }
    if (publication_)
        return true;
    return VerrouBase::prendre(QFileInfo(chemin_).absolutePath(), VerrouBase::Mode::Exclusif, &publication_, nullptr, 0,
                               kFichierVerrouPublication) != VerrouBase::Resultat::Occupe;
}

void Store::rendrePublication()
{
    publication_.reset();
    if (pg_ && publicationServeur_) {
        publicationServeur_ = false;
        Requete q(*this, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kVerrouPublication).toUtf8().constData());
        (void)q.ligne();
    }
}

Lu<std::optional<LigneVisite>> Store::visiteParNum(qint64 num)
{
    const auto v = visitesOu("WHERE Num = CAST(? AS INTEGER)", {QString::number(num)});
    if (!v.ok())
        return v.echec();
    return v->empty() ? std::optional<LigneVisite>() : std::optional<LigneVisite>(v->front());
}

} // namespace calvora
