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
    // The rows of a query, fields joined by '|', NULL as \N; a failing statement fails
    // the test.
    static QStringList executer(const QString& connexion, const QString& sql);

private:
    GrappePg() = default;
    bool demarrer();
    QString dossier_;
    QString utilisateur_;
    int bases_ = 0;
};

} // namespace essai
