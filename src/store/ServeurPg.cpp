#include "store/ServeurPg.h"
#include "store/ExamenBase.h"
#include "store/LienServeur.h"

#include "common/Erreurs.h"
#include "common/FichierTexte.h"
#include "store/DialectePg.h"
#include "store/LecteurJet.h"
#include "store/MiseAJour.h"
#include "store/RepertoireDonnees.h"
#include "store/Sauvegardes.h"
#include "store/StoreInterne.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace calvora {

namespace {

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
QString refusSchema(LienServeur& serveur)
{
    const QString schema = serveur.valeur(QStringLiteral(
        "SELECT CASE WHEN has_schema_privilege(s, 'CREATE') AND has_schema_privilege(s, 'USAGE') THEN '' ELSE s END "
        "FROM (SELECT coalesce(current_schema(), 'public') AS s) AS x"));
    if (schema.isEmpty())
        return {};
    const QString role = identSql(serveur.utilisateur());
    const QString base = identSql(serveur.base());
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

// The copies themselves: the store file's side goes through its statements, the server's
// through a bare connection (LienServeur.h), so that neither engine's own calls meet here.
class CopieServeur {
public:
    static bool versServeur(const QString& source, const QString& connexion, QString* rapport, QString* erreur);
    static bool depuisServeur(const QString& connexion, const QString& destination, QString* rapport,
                              QString* erreur);
};

bool copierVersServeur(const QString& source, const QString& connexion, QString* rapport, QString* erreur)
{
    return CopieServeur::versServeur(source, connexion, rapport, erreur);
}

bool CopieServeur::versServeur(const QString& source, const QString& connexion, QString* rapport, QString* erreur)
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
    const auto serveur = LienServeur::joindre(connexion, true, &e);
    if (!serveur)
        return echec(e);
    const auto fichier = Store::connecterFichier(base, true, &e);
    if (!fichier)
        return echec(QStringLiteral("La base à copier n'a pas pu être ouverte : ") + e);
    const auto tables = tablesDuSchema();
    std::vector<std::pair<QString, qint64>> comptes;
    const QString refus = refusSchema(*serveur);
    if (!refus.isEmpty())
        return echec(refus);
    // Everything in one transaction: a failure leaves the server database as it was.
    if (!serveur->executer(QStringLiteral("BEGIN"), &e))
        return echec(e);
    const auto abandon = [&](const QString& quoi) {
        serveur->envoyer("ROLLBACK");
        return echec(QStringLiteral("La copie vers le serveur a échoué ; la base du serveur n'a pas été modifiée.\n") +
                     quoi);
    };
    const QString deja = serveur->valeur(QStringLiteral("SELECT string_agg(table_name, ', ') FROM "
                                                        "information_schema.tables WHERE table_schema = "
                                                        "current_schema() AND table_name = ANY($1)"),
                                         {QStringLiteral("{Labo,Passage,Visite,Produit}")});
    if (!deja.isEmpty()) {
        serveur->envoyer("ROLLBACK");
        return echec(QStringLiteral("La base du serveur contient déjà des tables de Calvora (%1) : la copie se fait "
                                    "dans une base vide. Créez une nouvelle base sur le serveur, ou videz celle-ci.")
                         .arg(deja));
    }
    if (!serveur->executer(objetsDuServeur().front(), &e))
        return abandon(e);
    for (const TableDuSchema& t : tables) {
        QStringList colonnes;
        for (qsizetype i = 0; i < t.colonnes.size(); ++i)
            colonnes << (i == 0 ? ident(t.colonnes[i]) + QStringLiteral(" integer GENERATED BY DEFAULT AS IDENTITY "
                                                                        "PRIMARY KEY")
                                : ident(t.colonnes[i]) + (t.noms[i] ? QStringLiteral(" text COLLATE calvora_nocase")
                                                                    : QStringLiteral(" text COLLATE \"C\"")));
        if (!serveur->executer(QStringLiteral("CREATE TABLE %1 (%2)").arg(ident(t.nom), colonnes.join(", ")), &e))
            return abandon(e);
        // The rows, streamed in COPY's text format.
        if (!serveur->commencerEnvoi(
                QStringLiteral("COPY %1 (%2) FROM STDIN").arg(ident(t.nom), listeIdents(t.colonnes))))
            return abandon(serveur->motDeLaConnexion());
        qint64 n = 0;
        bool lu = false;
        QString erreurLecture;
        {
            const QByteArray select =
                QStringLiteral("SELECT %1 FROM %2 ORDER BY Num").arg(listeIdents(t.colonnes), ident(t.nom)).toUtf8();
            Store::Requete q(*fichier, select.constData());
            if (!q.valide()) {
                serveur->finirEnvoi("lecture impossible", nullptr);
                return abandon(fichier->erreur_);
            }
            bool envoye = true;
            std::vector<std::optional<QByteArrayView>> champs(std::size_t(t.colonnes.size()));
            while (envoye && q.ligne()) {
                for (std::size_t c = 0; c < champs.size(); ++c)
                    champs[c] = q.octets(int(c));
                envoye = serveur->envoyerLigne(champs);
                ++n;
            }
            lu = envoye && !q.echec();
            if (!lu)
                erreurLecture = fichier->erreur_;
        }
        QString erreurCopie;
        const bool copie = serveur->finirEnvoi(lu ? nullptr : "lecture interrompue", &erreurCopie);
        if (!lu)
            return abandon(QStringLiteral("la table %1 n'a pas pu être lue (%2)").arg(t.nom, erreurLecture));
        if (!copie)
            return abandon(QStringLiteral("la table %1 n'a pas pu être écrite (%2)").arg(t.nom, erreurCopie));
        // New rows go on numbering where the store file had got to, deleted rows included.
        qint64 suite = numerotation(fichier->db_, t.nom);
        const QString plusGrand =
            serveur->valeur(QStringLiteral("SELECT max(%1) FROM %2").arg(ident(t.colonnes[0]), ident(t.nom)));
        suite = std::max(suite, plusGrand.toLongLong());
        if (suite > 0 && !serveur->executer(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, $2), $3)"), &e,
                                            {ident(t.nom), t.colonnes[0], QString::number(suite)}))
            return abandon(e);
        comptes.emplace_back(t.nom, n);
    }
    // The functions and the look-ups' indexes, made once the rows are in.
    for (const QString& objet : objetsDuServeur())
        if (!serveur->executer(objet, &e))
            return abandon(e);
    if (!serveur->executer(QStringLiteral("COMMIT"), &e))
        return abandon(e);
    // The planner's statistics and the map of the pages every transaction sees, at once
    // rather than at the server's next routine pass: the first searches read the indexes
    // alone. The rows are in already; a failure here only leaves that to the server.
    QString sansSuite;
    serveur->executer(QStringLiteral("VACUUM (ANALYZE) \"Labo\", \"Visite\", \"Passage\", \"Produit\""), &sansSuite);
    if (rapport)
        *rapport = QStringLiteral("Copie vers le serveur terminée :\n") + rapportDe(comptes);
    return true;
}

bool contientMotDePasse(const QString& connexion)
{
    return LienServeur::lireConnexion(connexion).motDePasse;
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
    const auto [lisible, motDePasse, detail] = LienServeur::lireConnexion(connexion);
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
    return CopieServeur::depuisServeur(connexion, destination, rapport, erreur);
}

bool CopieServeur::depuisServeur(const QString& connexion, const QString& destination, QString* rapport,
                                 QString* erreur)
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
    const auto serveur = LienServeur::joindre(connexion, false, &e);
    if (!serveur)
        return echec(e);
    // The new store is for the owner alone, or for the group of a folder shared by it,
    // as every store the programs make.
    const MasqueDuDossier masque(QFileInfo(destination).absolutePath());
    const QString partiel = destination + QStringLiteral(".copie-serveur");
    QFile::remove(partiel);
    if (!Store::creer(partiel, &e))
        return echec(QStringLiteral("La base %1 n'a pas pu être créée : %2")
                         .arg(QDir::toNativeSeparators(destination), expliquerErreur(e, destination)));
    std::unique_ptr<Store> fichier;
    // The reason is taken by value: the file's rollback may word a failure of its own.
    const auto abandon = [&](const QString quoi) {
        if (fichier) {
            fichier->executer("ROLLBACK");
            fichier.reset();
        }
        serveur->envoyer("ROLLBACK");
        QFile::remove(partiel);
        return echec(QStringLiteral("La copie depuis le serveur a échoué ; aucun fichier n'a été écrit.\n") + quoi);
    };
    fichier = Store::connecterFichier(partiel, false, &e);
    if (!fichier)
        return abandon(e);
    // The rows go in without indexes, which are made once at the end (opening the file
    // as a store makes those of the schema that are missing).
    {
        QStringList index;
        Store::Requete q(*fichier, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
        while (q.ligne())
            index << q.texte(0);
        for (const QString& i : index)
            fichier->executer(QStringLiteral("DROP INDEX %1").arg(ident(i)).toUtf8().constData());
    }
    // One snapshot of the server for every table, and one transaction in the file.
    if (!serveur->executer(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), &e))
        return abandon(e);
    // The rows are the practice's book carried over, not changes made to it: the new
    // file's journal starts empty.
    fichier->taireJournal(true);
    fichier->executer("BEGIN");
    std::vector<std::pair<QString, qint64>> comptes;
    for (const TableDuSchema& t : tablesDuSchema()) {
        if (!serveur->commencerReception(QStringLiteral("COPY (SELECT %1 FROM %2 ORDER BY %3) TO STDOUT")
                                             .arg(listeIdents(t.colonnes), ident(t.nom), ident(t.colonnes[0]))))
            return abandon(QStringLiteral("la table %1 n'a pas pu être lue sur le serveur (%2)")
                               .arg(t.nom, serveur->motDeLaConnexion()));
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
        const QByteArray insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(ident(t.nom), listeIdents(colonnes), marques.join(", "))
                                      .toUtf8();
        qint64 n = 0;
        bool ok = true;
        QString erreurEcriture;
        {
            // One statement for the table's rows, prepared once.
            Store::Requete q(*fichier, insert.constData());
            QList<QByteArray> champs;
            while (serveur->recevoirLigne(champs)) {
                if (!ok)
                    continue;
                q.recommencer();
                for (int c = 0; c < champs.size(); ++c) {
                    if (champs[c].isNull())
                        q.lierNul();
                    else if (c == 0)
                        q.lier(champs[c].toLongLong());
                    else
                        q.lierOctets(champs[c]);
                }
                ok = q.executer();
                ++n;
            }
            if (!ok)
                erreurEcriture = fichier->erreur_;
        }
        if (!serveur->finirReception())
            return abandon(QStringLiteral("la table %1 n'a pas pu être lue sur le serveur (%2)")
                               .arg(t.nom, serveur->motDeLaConnexion()));
        if (!ok)
            return abandon(QStringLiteral("la table %1 n'a pas pu être écrite (%2)").arg(t.nom, erreurEcriture));
        // The numbering goes on where the server had got to.
        const QString suite =
            serveur->valeur(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %1")
                                .arg(serveur->valeur(QStringLiteral("SELECT pg_get_serial_sequence($1, $2)"),
                                                     {ident(t.nom), t.colonnes[0]})));
        if (!poursuivreNumerotation(fichier->db_, t.nom, suite.toLongLong(), &e))
            return abandon(e);
        comptes.emplace_back(t.nom, n);
    }
    if (!fichier->executer("COMMIT"))
        return abandon(fichier->erreur_);
    fichier.reset();
    serveur->envoyer("COMMIT");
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
