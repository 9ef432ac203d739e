#include "store/ServeurPg.h"
#include "store/ExamenBase.h"

#include "common/Erreurs.h"
#include "common/FichierTexte.h"
#include "store/DialectePg.h"
#include "store/LecteurJet.h"
#include "store/MiseAJour.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

namespace calvora {

namespace {

// A table of the layout: its columns by position (Num first), and which of them compare
// names (NOCASE in the store file, the ICU collation on the server).
struct Table {
    QString nom;
    QStringList colonnes;
    QList<bool> noms;
    // Whether the store file keeps a name key for the column.
    QList<bool> cles;
};

// The layout's tables as the schema declares them, without the name keys the store file
// keeps for its indexes (the server's collation does their work).
std::vector<Table> tablesDuSchema()
{
    std::vector<Table> r;
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, kSchemaSql, nullptr, nullptr, nullptr);
    for (const char* t : {"Labo", "Passage", "Visite", "Produit"}) {
        Table table{QString::fromLatin1(t), {}, {}, {}};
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

QString ident(const QString& n)
{
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString listeIdents(const QStringList& noms)
{
    QStringList r;
    for (const QString& n : noms)
        r << ident(n);
    return r.join(QStringLiteral(", "));
}

struct FermerPg {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using ConnexionPg = std::unique_ptr<PGconn, FermerPg>;

QString erreurPg(PGconn* c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

ConnexionPg connecterServeur(const QString& connexion, QString* erreur, bool utf8Exigee = false)
{
    return ConnexionPg(joindreServeur(connexion, utf8Exigee, erreur));
}

// A statement with its values bound as text parameters; the caller clears the result.
PGresult* requetePg(PGconn* c, const QString& sql, const QStringList& valeurs)
{
    std::vector<QByteArray> octets;
    std::vector<const char*> pointeurs;
    for (const QString& v : valeurs)
        octets.push_back(v.toUtf8());
    for (const QByteArray& o : octets)
        pointeurs.push_back(o.constData());
    return PQexecParams(c, sql.toUtf8().constData(), int(pointeurs.size()), nullptr, pointeurs.data(), nullptr, nullptr,
                        0);
}

// A statement without a result; false with *erreur on failure.
bool executerPg(PGconn* c, const QString& sql, QString* erreur, const QStringList& valeurs = {})
{
    PGresult* r = requetePg(c, sql, valeurs);
    const ExecStatusType etat = PQresultStatus(r);
    const bool ok = etat == PGRES_COMMAND_OK || etat == PGRES_TUPLES_OK;
    if (!ok)
        *erreur = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return ok;
}

// The first value of the first row of a query, as text.
QString valeurPg(PGconn* c, const QString& sql, const QStringList& valeurs = {})
{
    PGresult* r = requetePg(c, sql, valeurs);
    QString v;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        v = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return v;
}

// One value in COPY's text format.
void ajouterChamp(QByteArray& ligne, const unsigned char* v, int n)
{
    if (!v) {
        ligne += "\\N";
        return;
    }
    for (int i = 0; i < n; ++i) {
        switch (v[i]) {
        case '\\': ligne += "\\\\"; break;
        case '\t': ligne += "\\t"; break;
        case '\n': ligne += "\\n"; break;
        case '\r': ligne += "\\r"; break;
        default: ligne += char(v[i]);
        }
    }
}

// The fields of one line of COPY's text format; a null field is a null QByteArray.
QList<QByteArray> lireChamps(const QByteArray& ligne)
{
    QList<QByteArray> r;
    for (const QByteArray& brut : ligne.split('\t')) {
        if (brut == "\\N") {
            r << QByteArray();
            continue;
        }
        QByteArray v;
        v.reserve(brut.size());
        for (qsizetype i = 0; i < brut.size(); ++i) {
            if (brut[i] != '\\' || i + 1 == brut.size()) {
                v += brut[i];
                continue;
            }
            const char s = brut[++i];
            v += s == 't'   ? '\t'
                 : s == 'n' ? '\n'
                 : s == 'r' ? '\r'
                 : s == 'b' ? '\b'
                 : s == 'f' ? '\f'
                 : s == 'v' ? '\v'
                            : s;
        }
        if (v.isNull())
            v = QByteArray("");
        r << v;
    }
    return r;
}

// A name as SQL writes it: quoted unless it reads the same without quotes.
QString identSql(const QString& n)
{
    static const QRegularExpression simple(QStringLiteral("^[a-z_][a-z0-9_$]*$"));
    return simple.match(n).hasMatch() ? n : QLatin1Char('"') + QString(n).replace('"', QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Empty when the role may create the practice's tables where they go (the first
// schema of its search path); else what the user is told, the GRANT that is missing
// among it. Since PostgreSQL 15 the schema public is its database's owner's alone: a
// role given every right on the database still cannot create a table there.
QString refusSchema(PGconn* c)
{
    const QString schema = valeurPg(c, QStringLiteral(
        "SELECT CASE WHEN has_schema_privilege(s, 'CREATE') AND has_schema_privilege(s, 'USAGE') THEN '' ELSE s END "
        "FROM (SELECT coalesce(current_schema(), 'public') AS s) AS x"));
    if (schema.isEmpty())
        return {};
    const QString role = identSql(QString::fromUtf8(PQuser(c)));
    const QString base = identSql(QString::fromUtf8(PQdb(c)));
    return QStringLiteral(
               "Le rôle %1 n'a pas le droit de créer des tables dans le schéma %2 de la base %3 du serveur : depuis "
               "PostgreSQL 15, un droit sur la base (GRANT … ON DATABASE) ne le donne plus. Rien n'a été copié.\n\n"
               "Sur le serveur, donnez-lui ce droit, dans cette base (psql -d %3) :\n"
               "    GRANT CREATE, USAGE ON SCHEMA %2 TO %1;\n"
               "ou faites-le propriétaire de la base :\n"
               "    ALTER DATABASE %3 OWNER TO %1;\n"
               "puis recommencez la copie.")
        .arg(role, identSql(schema), base);
}

QString rapportDe(const std::vector<std::pair<QString, qint64>>& comptes)
{
    QStringList l;
    for (const auto& [t, n] : comptes)
        l << QStringLiteral("%1 : %2 ligne(s)").arg(t).arg(n);
    return l.join(QLatin1Char('\n'));
}

// The store file to read, as a store of this version: a copy upgraded aside (the
// practice's file is never written), or a Jet file carried into one.
QString preparerSource(const QString& source, const QString& scratch, QString* erreur)
{
    const QString copie = QDir(scratch).filePath(QStringLiteral("source.mdb"));
    if (!QFileInfo(source).isFile()) {
        *erreur = QStringLiteral("le fichier %1 est introuvable").arg(QDir::toNativeSeparators(source));
        return {};
    }
    switch (formatBase(source)) {
    case FormatBase::Jet: {
        const QString lue = QDir(scratch).filePath(QStringLiteral("jet-lue.mdb"));
        const QString vide = QDir(scratch).filePath(QStringLiteral("vide.mdb"));
        if (!convertirJetEnSqlite(source, lue, erreur))
            return {};
        if (const ExamenBase e = examinerBase(lue, true); e.genre != GenreBase::Calvora) {
            *erreur = refusBase(source, e, GenreBase::Calvora);
            return {};
        }
        if (!Store::creer(vide, erreur) || !copierDansBaseLivree(lue, vide, copie, erreur))
            return {};
        break;
    }
    case FormatBase::Sqlite:
        // A copy of one moment, even while other workstations write.
        if (!copierEnLigne(source, copie, erreur)) {
            *erreur = QStringLiteral("le fichier %1 n'a pas pu être lu (%2)")
                          .arg(QDir::toNativeSeparators(source), expliquerErreur(*erreur, source));
            return {};
        }
        break;
    default:
        *erreur = QStringLiteral("le fichier %1 n'est ni une base de Calvora (SQLite) ni une base Access (Jet)")
                      .arg(QDir::toNativeSeparators(source));
        return {};
    }
    // Its rows go to the server column by column: a file of another layout (an older
    // program's Ostrel.mdb) would go through, each value in the wrong column.
    if (const ExamenBase e = examinerBase(copie); e.genre != GenreBase::Calvora) {
        *erreur = refusBase(source, e, GenreBase::Calvora);
        return {};
    }
    // A scratch copy: an earlier version's layout is brought to this one's here.
    if (!Store::ouvrir(copie, erreur, Store::Format::Mettre))
        return {};
    return copie;
}

} // namespace

bool copierVersServeur(const QString& source, const QString& connexion, QString* rapport, QString* erreur)
{
    QString e;
    const auto echec = [&](const QString& quoi) {
        if (erreur)
            *erreur = quoi;
        return false;
    };
    QTemporaryDir scratch;
    const QString base = preparerSource(source, scratch.path(), &e);
    if (base.isEmpty())
        return echec(QStringLiteral("Rien n'a été copié vers le serveur : %1.\n\nLa base du serveur n'a pas été "
                                    "modifiée.")
                         .arg(e));
    ConnexionPg pg = connecterServeur(connexion, &e, true);
    if (!pg)
        return echec(e);
    sqlite3* db = connecter(base, SQLITE_OPEN_READONLY, &e);
    if (!db)
        return echec(QStringLiteral("La base à copier n'a pas pu être ouverte : ") + e);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> fermer(db, sqlite3_close_v2);
    const auto tables = tablesDuSchema();
    std::vector<std::pair<QString, qint64>> comptes;
    const QString refus = refusSchema(pg.get());
    if (!refus.isEmpty())
        return echec(refus);
    // Everything in one transaction: a failure leaves the server database as it was.
    if (!executerPg(pg.get(), QStringLiteral("BEGIN"), &e))
        return echec(e);
    const auto abandon = [&](const QString& quoi) {
        PQclear(PQexec(pg.get(), "ROLLBACK"));
        return echec(QStringLiteral("La copie vers le serveur a échoué ; la base du serveur n'a pas été modifiée.\n") +
                     quoi);
    };
    const QString deja = valeurPg(pg.get(),
                                  QStringLiteral("SELECT string_agg(table_name, ', ') FROM information_schema.tables "
                                                 "WHERE table_schema = current_schema() AND table_name = ANY($1)"),
                                  {QStringLiteral("{Labo,Passage,Visite,Produit}")});
    if (!deja.isEmpty()) {
        PQclear(PQexec(pg.get(), "ROLLBACK"));
        return echec(QStringLiteral("La base du serveur contient déjà des tables de Calvora (%1) : la copie se fait "
                                    "dans une base vide. Créez une nouvelle base sur le serveur, ou videz celle-ci.")
                         .arg(deja));
    }
    if (!executerPg(pg.get(), objetsDuServeur().front(), &e))
        return abandon(e);
    for (const Table& t : tables) {
        QStringList colonnes;
        for (qsizetype i = 0; i < t.colonnes.size(); ++i)
            colonnes << (i == 0 ? ident(t.colonnes[i]) + QStringLiteral(" integer GENERATED BY DEFAULT AS IDENTITY "
                                                                        "PRIMARY KEY")
                                : ident(t.colonnes[i]) + (t.noms[i] ? QStringLiteral(" text COLLATE calvora_nocase")
                                                                    : QStringLiteral(" text COLLATE \"C\"")));
        if (!executerPg(pg.get(), QStringLiteral("CREATE TABLE %1 (%2)").arg(ident(t.nom), colonnes.join(", ")), &e))
            return abandon(e);
        // The rows, streamed in COPY's text format.
        PGresult* r = PQexec(
            pg.get(),
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(ident(t.nom), listeIdents(t.colonnes)).toUtf8().constData());
        const bool pret = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!pret)
            return abandon(erreurPg(pg.get()));
        sqlite3_stmt* st = nullptr;
        const QByteArray select =
            QStringLiteral("SELECT %1 FROM %2 ORDER BY Num").arg(listeIdents(t.colonnes), ident(t.nom)).toUtf8();
        if (sqlite3_prepare_v2(db, select.constData(), -1, &st, nullptr) != SQLITE_OK) {
            PQputCopyEnd(pg.get(), "lecture impossible");
            PQclear(PQgetResult(pg.get()));
            return abandon(QString::fromUtf8(sqlite3_errmsg(db)));
        }
        qint64 n = 0;
        int rc;
        QByteArray ligne;
        bool envoye = true;
        while (envoye && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            ligne.clear();
            for (int c = 0; c < t.colonnes.size(); ++c) {
                if (c)
                    ligne += '\t';
                const bool nul = sqlite3_column_type(st, c) == SQLITE_NULL;
                const auto* v = sqlite3_column_text(st, c);
                ajouterChamp(ligne, nul ? nullptr : v, sqlite3_column_bytes(st, c));
            }
            ligne += '\n';
            envoye = PQputCopyData(pg.get(), ligne.constData(), int(ligne.size())) == 1;
            ++n;
        }
        const bool lu = envoye && rc == SQLITE_DONE;
        const QString erreurLecture = lu ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        PQputCopyEnd(pg.get(), lu ? nullptr : "lecture interrompue");
        r = PQgetResult(pg.get());
        const bool copie = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString erreurCopie = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        while ((r = PQgetResult(pg.get())))
            PQclear(r);
        if (!lu)
            return abandon(QStringLiteral("la table %1 n'a pas pu être lue (%2)").arg(t.nom, erreurLecture));
        if (!copie)
            return abandon(QStringLiteral("la table %1 n'a pas pu être écrite (%2)").arg(t.nom, erreurCopie));
        // New rows go on numbering where the store file had got to, deleted rows included.
        qint64 suite = numerotation(db, t.nom);
        const QString plusGrand =
            valeurPg(pg.get(), QStringLiteral("SELECT max(%1) FROM %2").arg(ident(t.colonnes[0]), ident(t.nom)));
        suite = std::max(suite, plusGrand.toLongLong());
        if (suite > 0 && !executerPg(pg.get(), QStringLiteral("SELECT setval(pg_get_serial_sequence($1, $2), $3)"), &e,
                                     {ident(t.nom), t.colonnes[0], QString::number(suite)}))
            return abandon(e);
        comptes.emplace_back(t.nom, n);
    }
    // The functions and the look-ups' indexes, made once the rows are in.
    for (const QString& objet : objetsDuServeur())
        if (!executerPg(pg.get(), objet, &e))
            return abandon(e);
    if (!executerPg(pg.get(), QStringLiteral("COMMIT"), &e))
        return abandon(e);
    // The planner's statistics and the map of the pages every transaction sees, at once
    // rather than at the server's next routine pass: the first searches read the indexes
    // alone. The rows are in already; a failure here only leaves that to the server.
    QString sansSuite;
    executerPg(pg.get(), QStringLiteral("VACUUM (ANALYZE) \"Labo\", \"Visite\", \"Passage\", \"Produit\""), &sansSuite);
    if (rapport)
        *rapport = QStringLiteral("Copie vers le serveur terminée :\n") + rapportDe(comptes);
    return true;
}

bool contientMotDePasse(const QString& connexion)
{
    // libpq's own reading of the string, URIs included: what it would send is what is
    // looked at.
    PQconninfoOption* options = PQconninfoParse(connexion.toUtf8().constData(), nullptr);
    bool motDePasse = false;
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            motDePasse = true;
    PQconninfoFree(options);
    return motDePasse;
}

QString refusMotDePasse()
{
    return QStringLiteral(
        "Cette connexion contient un mot de passe : il serait écrit en clair dans le fichier Serveur.cfg, que "
        "tous ceux qui ont accès au répertoire des données peuvent lire. Rien n'a été copié.\n\n"
        "Retirez le mot de passe de la connexion, et mettez-le dans le fichier ~/.pgpass de chaque poste : une "
        "ligne serveur:port:base:utilisateur:mot de passe, le fichier n'étant lisible que par son propriétaire "
        "(droits 0600, sinon il est ignoré). Ou bien laissez le serveur reconnaître les postes (peer, "
        "certificats).");
}

QString connexionDuRepertoire(const QString& cheminBase, QString* erreur)
{
    erreur->clear();
    const QString fichier = cheminDans(cheminBase, kFichierServeur);
    if (!QFileInfo::exists(fichier))
        return {};
    const auto lignes = lireLignes(fichier);
    if (!lignes.ok()) {
        *erreur = QStringLiteral("Le fichier %1 n'a pas pu être lu : vérifiez l'accès au répertoire des données.")
                      .arg(QDir::toNativeSeparators(fichier));
        return {};
    }
    QString connexion;
    for (const QString& l : *lignes)
        if (connexion.isEmpty())
            connexion = l.trimmed();
    char* raison = nullptr;
    PQconninfoOption* options = PQconninfoParse(connexion.toUtf8().constData(), &raison);
    const QString detail = raison ? QString::fromUtf8(raison).trimmed() : QString();
    PQfreemem(raison);
    const bool lisible = options != nullptr;
    PQconninfoFree(options);
    const bool motDePasse = lisible && contientMotDePasse(connexion);
    if (connexion.isEmpty() || !lisible)
        *erreur = QStringLiteral("Le fichier %1 ne contient pas une connexion au serveur de la forme « host=… "
                                 "dbname=… user=… »%2. Corrigez-le, ou retirez-le pour travailler sur Quarvel.mdb.")
                      .arg(QDir::toNativeSeparators(fichier),
                           detail.isEmpty() ? QString() : QStringLiteral(" (détail : %1)").arg(detail));
    else if (motDePasse)
        *erreur = QStringLiteral("Le fichier %1 contient un mot de passe, lisible par tous ceux qui ont accès au "
                                 "répertoire des données. Retirez-le du fichier, et mettez-le dans le fichier "
                                 ".pgpass de chaque poste (ou laissez le serveur reconnaître les postes).")
                      .arg(QDir::toNativeSeparators(fichier));
    return erreur->isEmpty() ? connexion : QString();
}

std::unique_ptr<Store> ouvrirBaseDuRepertoire(const QString& cheminBase, QString* erreur, Store::Format format)
{
    const QString connexion = connexionDuRepertoire(cheminBase, erreur);
    if (!erreur->isEmpty())
        return nullptr;
    if (!connexion.isEmpty())
        return Store::ouvrirServeur(connexion, erreur);
    return Store::ouvrir(cheminDans(cheminBase, kBase), erreur, format);
}

bool creerSurServeur(const QString& connexion, QString* erreur)
{
    QTemporaryDir scratch;
    const QString vide = QDir(scratch.path()).filePath(QStringLiteral("vide.mdb"));
    QString rapport;
    return Store::creer(vide, erreur) && copierVersServeur(vide, connexion, &rapport, erreur);
}

bool copierDepuisServeur(const QString& connexion, const QString& destination, QString* rapport, QString* erreur)
{
    QString e;
    const auto echec = [&](const QString& quoi) {
        if (erreur)
            *erreur = quoi;
        return false;
    };
    if (QFileInfo::exists(destination))
        return echec(QStringLiteral("Le fichier %1 existe déjà : choisissez un nom de fichier nouveau.")
                         .arg(QDir::toNativeSeparators(destination)));
    ConnexionPg pg = connecterServeur(connexion, &e);
    if (!pg)
        return echec(e);
    // The new store is for the owner alone, or for the group of a folder shared by it,
    // as every store the programs make.
    const MasqueDuDossier masque(QFileInfo(destination).absolutePath());
    const QString partiel = destination + QStringLiteral(".copie-serveur");
    QFile::remove(partiel);
    if (!Store::creer(partiel, &e))
        return echec(QStringLiteral("La base %1 n'a pas pu être créée : %2")
                         .arg(QDir::toNativeSeparators(destination), expliquerErreur(e, destination)));
    const auto abandon = [&](sqlite3* db, const QString& quoi) {
        if (db) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        }
        PQclear(PQexec(pg.get(), "ROLLBACK"));
        QFile::remove(partiel);
        return echec(QStringLiteral("La copie depuis le serveur a échoué ; aucun fichier n'a été écrit.\n") + quoi);
    };
    sqlite3* db = connecter(partiel, SQLITE_OPEN_READWRITE, &e);
    if (!db)
        return abandon(nullptr, e);
    // The rows go in without indexes, which are made once at the end (opening the file
    // as a store makes those of the schema that are missing).
    {
        QStringList index;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            index << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const QString& i : index)
            sqlite3_exec(db, QStringLiteral("DROP INDEX %1").arg(ident(i)).toUtf8().constData(), nullptr, nullptr,
                         nullptr);
    }
    // One snapshot of the server for every table, and one transaction in the file.
    if (!executerPg(pg.get(), QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), &e))
        return abandon(db, e);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::vector<std::pair<QString, qint64>> comptes;
    for (const Table& t : tablesDuSchema()) {
        PGresult* r = PQexec(pg.get(), QStringLiteral("COPY (SELECT %1 FROM %2 ORDER BY %3) TO STDOUT")
                                           .arg(listeIdents(t.colonnes), ident(t.nom), ident(t.colonnes[0]))
                                           .toUtf8()
                                           .constData());
        const bool pret = PQresultStatus(r) == PGRES_COPY_OUT;
        PQclear(r);
        if (!pret)
            return abandon(
                db,
                QStringLiteral("la table %1 n'a pas pu être lue sur le serveur (%2)").arg(t.nom, erreurPg(pg.get())));
        // The name keys are written with the rows (the triggers then have nothing to
        // mend): the key of a name column is its folded value.
        QStringList colonnes = t.colonnes, marques;
        for (qsizetype i = 0; i < t.colonnes.size(); ++i)
            marques << QStringLiteral("?%1").arg(i + 1);
        for (qsizetype i = 0; i < t.colonnes.size(); ++i)
            if (t.cles[i]) {
                colonnes << t.colonnes[i] + QStringLiteral("Cle");
                marques << QStringLiteral("fr_cle(?%1)").arg(i + 1);
            }
        sqlite3_stmt* st = nullptr;
        const QByteArray insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(ident(t.nom), listeIdents(colonnes), marques.join(", "))
                                      .toUtf8();
        sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr);
        qint64 n = 0;
        bool ok = true;
        char* tampon = nullptr;
        int taille;
        while ((taille = PQgetCopyData(pg.get(), &tampon, 0)) > 0) {
            QByteArray ligne(tampon, taille);
            PQfreemem(tampon);
            if (!ok)
                continue;
            if (ligne.endsWith('\n'))
                ligne.chop(1);
            const auto champs = lireChamps(ligne);
            sqlite3_reset(st);
            for (int c = 0; c < champs.size(); ++c) {
                if (champs[c].isNull())
                    sqlite3_bind_null(st, c + 1);
                else if (c == 0)
                    sqlite3_bind_int64(st, c + 1, champs[c].toLongLong());
                else
                    sqlite3_bind_text(st, c + 1, champs[c].constData(), int(champs[c].size()), SQLITE_TRANSIENT);
            }
            ok = sqlite3_step(st) == SQLITE_DONE;
            ++n;
        }
        const QString erreurEcriture = ok ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        r = PQgetResult(pg.get());
        const bool lu = taille == -1 && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        while ((r = PQgetResult(pg.get())))
            PQclear(r);
        if (!lu)
            return abandon(
                db,
                QStringLiteral("la table %1 n'a pas pu être lue sur le serveur (%2)").arg(t.nom, erreurPg(pg.get())));
        if (!ok)
            return abandon(db, QStringLiteral("la table %1 n'a pas pu être écrite (%2)").arg(t.nom, erreurEcriture));
        // The numbering goes on where the server had got to.
        const QString suite =
            valeurPg(pg.get(), QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %1")
                                   .arg(valeurPg(pg.get(), QStringLiteral("SELECT pg_get_serial_sequence($1, $2)"),
                                                 {ident(t.nom), t.colonnes[0]})));
        if (!poursuivreNumerotation(db, t.nom, suite.toLongLong()))
            return abandon(db, QString::fromUtf8(sqlite3_errmsg(db)));
        comptes.emplace_back(t.nom, n);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return abandon(db, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close_v2(db);
    PQclear(PQexec(pg.get(), "COMMIT"));
    if (!Store::ouvrir(partiel, &e)) {
        QFile::remove(partiel);
        return echec(QStringLiteral("La copie depuis le serveur a échoué ; aucun fichier n'a été écrit.\n") + e);
    }
    QString raison;
    if (!renommerDurablement(partiel, destination, &raison)) {
        QFile::remove(partiel);
        return echec(QStringLiteral("La copie depuis le serveur n'a pas pu être mise en place : ") + raison);
    }
    if (rapport)
        *rapport =
            QStringLiteral("Copie depuis le serveur terminée, dans %1 :\n").arg(QDir::toNativeSeparators(destination)) +
            rapportDe(comptes);
    return true;
}

} // namespace calvora
