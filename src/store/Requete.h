#pragma once
// The statement object of the store: one SQL text prepared on the store's engine, its
// values bound in order, its rows read one step at a time. Private to the store's own
// files (StoreInterne.h includes it).
#include "store/Store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <array>
#include <charconv>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace calvora {

// Each statement run on a store file is told to it, with its plan (see Store::observerPlans).
extern Store::ObservateurPlans g_observateurPlans;

class Store::Requete {
public:
    Requete(Store& s, const char* sql);
    ~Requete();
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
    bool ligne();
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
    void direPlan();

    static constexpr Oid kTexte = 25;  // text
    static constexpr Oid kEntier = 20; // bigint

    bool lignePg();
    // Row by row: the first result is there (rang_ -1); each call takes the next one.
    bool lignePgSuivante();
    bool executerPg();
    bool executerUneFoisPg();
    bool echouer();
    // The statement's failure as the server words it (its result's text, else the
    // connection's).
    bool echouerPg();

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

} // namespace calvora
