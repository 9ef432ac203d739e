#pragma once
// The statement object of the store: one SQL text of the store's own, its values bound in
// order, its rows read one step at a time, whatever the engine (Moteur.h). It keeps the
// store's account of failures: a failed read is counted (see Store::nombreEchecs), and
// the engine's words for any failure become the store's last error. Private to the
// store's own files (StoreInterne.h includes it).
#include "store/Moteur.h"
#include "store/Store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <memory>
#include <optional>

namespace calvora {

class Store::Requete {
public:
    Requete(Store& s, const char* sql);
    // On a server, the rows are handed over as they arrive instead of once the whole
    // result has: what the statement sends first is gone through while the server still
    // works out the rest. A read that fails half-way is a failed read as any other (what
    // was handed over must then be dropped). No other statement may be sent on the store
    // before its rows are all read (the connection carries one at a time).
    Requete& parLigne()
    {
        if (moteur_)
            moteur_->parLigne();
        return *this;
    }
    // False when the engine refused the statement's text.
    bool valide() const { return moteur_ != nullptr; }

    Requete& lier(const QString& v)
    {
        if (moteur_)
            moteur_->lierTexte(v.toUtf8());
        return *this;
    }
    // A text already in UTF-8, as it is.
    Requete& lierOctets(QByteArray utf8)
    {
        if (moteur_)
            moteur_->lierTexte(std::move(utf8));
        return *this;
    }
    Requete& lierNul()
    {
        if (moteur_)
            moteur_->lierNul();
        return *this;
    }
    Requete& lier(qint64 v)
    {
        if (moteur_)
            moteur_->lierEntier(v);
        return *this;
    }

    // One step; true while a row is there.
    bool ligne()
    {
        if (!moteur_ || echec_)
            return false;
        switch (moteur_->avancer()) {
        case MoteurRequete::Pas::Ligne:
            return true;
        case MoteurRequete::Pas::Fin:
            if (!moteur_->lecture())
                moteur_->noterEcriture(store_.changements_, store_.dernierNum_);
            return false;
        case MoteurRequete::Pas::Echec:
            break;
        }
        echouer();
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
    // Ready to run again with new values.
    void recommencer()
    {
        if (moteur_)
            moteur_->recommencer();
        echec_ = !moteur_;
    }

    // A column's text as the engine holds it, UTF-8; null when the value is NULL.
    std::optional<QByteArrayView> octets(int col) const { return moteur_->octets(col); }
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
        const auto o = octets(col);
        return o ? QString::fromUtf8(*o) : QString();
    }
    qint64 entier(int col) const { return moteur_->entier(col); }

private:
    // The engine's failure noted on the store; failed writes are reported by the command
    // that made them, failed reads counted.
    void echouer();

    Store& store_;
    std::unique_ptr<MoteurRequete> moteur_;
    bool echec_ = false;
};

} // namespace calvora
