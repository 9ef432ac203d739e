#pragma once
// A connection to a server database outside any store, for the copies between a store
// file and a server: they make the server's tables before any store could open there,
// and stream the rows in and out in COPY's text format rather than one statement per
// row. Nothing of the store's session (lock wait, wait shown, reconnection) applies:
// each call is one round trip, its failure in the server's words. Implemented by the
// PostgreSQL engine (MoteurPg.cpp). Private to the store.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;

namespace calvora {

class LienServeur {
public:
    // libpq's own reading of a connection string, URIs included (what it would send is
    // what is looked at): whether it reads it (else detail, its words), and whether the
    // string gives a password.
    struct LectureConnexion {
        bool lisible = false;
        bool motDePasse = false;
        QString detail;
    };
    static LectureConnexion lireConnexion(const QString& connexion);

    // Null with *erreur as joindreServeur words it.
    static std::unique_ptr<LienServeur> joindre(const QString& connexion, bool utf8Exigee, QString* erreur);
    ~LienServeur();
    LienServeur(const LienServeur&) = delete;
    LienServeur& operator=(const LienServeur&) = delete;

    // The role connected and its database.
    QString utilisateur() const;
    QString base() const;
    // The connection's last word about a failure.
    QString motDeLaConnexion() const;

    // A statement, its values bound as text parameters; false with *erreur on failure.
    bool executer(const QString& sql, QString* erreur, const QStringList& valeurs = {});
    // The first value of the first row of a query, as text; empty when there is none.
    QString valeur(const QString& sql, const QStringList& valeurs = {});
    // A statement whose outcome changes nothing for the caller (ROLLBACK after a failure,
    // COMMIT of a read-only snapshot).
    void envoyer(const char* sql);

    // COPY … FROM STDIN: false, the connection's word in motDeLaConnexion(), when the
    // server will not take the rows. Each row is its fields in order (nullopt for NULL);
    // false once the connection failed. The end, with the reason the rows stopped short
    // (then the server drops them); false with *erreur when the server refused them.
    bool commencerEnvoi(const QString& copie);
    bool envoyerLigne(const std::vector<std::optional<QByteArrayView>>& champs);
    bool finirEnvoi(const char* interruption, QString* erreur);

    // COPY … TO STDOUT: false when the server will not send the rows. Then each row's
    // fields (a null QByteArray for NULL), false at the end; finirReception() says
    // whether every row came.
    bool commencerReception(const QString& copie);
    bool recevoirLigne(QList<QByteArray>& champs);
    bool finirReception();

private:
    explicit LienServeur(pg_conn* c) : c_(c) {}
    pg_conn* c_;
    // What the last recevoirLigne() got from the connection: a row, the end (-1) or a
    // failure (-2).
    int dernierRecu_ = 0;
};

} // namespace calvora
