#pragma once
// A throwaway PostgreSQL cluster for the tests of a server store: initdb in a scratch
// folder, a Unix socket only, run as an unprivileged user, stopped when the tests end.
// Started at the first test that asks for it; absent when the postgresql package is not
// installed.
#include <QString>
#include <QStringList>

namespace essai {

class GrappePg {
public:
    // The cluster, started if needed; null when this machine cannot run one.
    static GrappePg* instance();
    // A new empty database; its connection string.
    QString nouvelleBase();
    QString connexion(const QString& base) const;
    // The folder of the server's socket (host=…), and its superuser.
    QString hote() const { return dossier_; }
    QString utilisateur() const { return utilisateur_; }
    // The rows of a query, fields joined by '|', NULL as \N; a failing statement fails
    // the test.
    static QStringList executer(const QString& connexion, const QString& sql);
    // A client program of the server (createdb, createuser, psql) run with its arguments,
    // connected to this cluster as its superuser; false with *sortie its output when it
    // fails.
    bool lancerClient(const QString& programme, const QStringList& arguments, QString* sortie) const;
    // The server stopped (as a server shut down while workstations work; brutal: as one
    // that crashes or loses its power, its connections cut without a word), then started
    // again on the same folder and socket.
    bool arreter(bool brutal = false);
    bool relancer();

private:
    GrappePg() = default;
    bool demarrer();
    bool piloter(const QStringList& arguments) const;
    QString dossier_;
    QStringList avant_;
    QString utilisateur_;
    int bases_ = 0;
};

} // namespace essai
