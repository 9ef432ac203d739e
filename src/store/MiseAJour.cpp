#include "store/MiseAJour.h"

#include "store/RepertoireDonnees.h"
#include "regles/Telephone.h"
#include "store/Store.h"
#include "store/LecteurJet.h"
#include "store/ExamenBase.h"
#include "common/FichierTexte.h"

#include <QDir>
#include <QTemporaryDir>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>
#include <tuple>
#include <vector>

namespace calvora {

namespace {

QString erreurDe(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool executer(sqlite3* db, const QByteArray& sql, QString* erreur)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        if (erreur)
            *erreur = QString::fromUtf8(msg);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Column names of a table by position; empty when the table does not exist.
QStringList colonnes(sqlite3* db, const char* schema, const QString& table)
{
    QStringList r;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid");
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return r;
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, schema, -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
        r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return r;
}

// Names of the tables of a schema, letter case as stored.
QStringList tables(sqlite3* db, const char* schema)
{
    QStringList r;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QByteArray("SELECT name FROM ") + schema + ".sqlite_master WHERE type = 'table'";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return r;
    while (sqlite3_step(st) == SQLITE_ROW)
        r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return r;
}


// Rows of ancien.table into main.table, in stored order: each pair is a source
// position and the target position it goes to.
bool copierColonnes(sqlite3* db, const QString& table, const std::vector<std::pair<int, int>>& correspondance,
                    QString* erreur)
{
    const QStringList src = colonnes(db, "ancien", table);
    const QStringList dst = colonnes(db, "main", table);
    int plusGrande = 0;
    for (const auto& [s, d] : correspondance)
        plusGrande = std::max(plusGrande, d);
    if (src.isEmpty() || dst.size() <= plusGrande) {
        if (erreur)
            *erreur = QStringLiteral("table %1 introuvable ou incomplète").arg(table);
        return false;
    }
    QStringList cibles, valeurs;
    for (const auto& [s, d] : correspondance) {
        cibles << identifiantSql(dst[d]);
        // A column the older store did not have yet stays empty.
        valeurs << (s < src.size() ? identifiantSql(src[s]) : QStringLiteral("NULL"));
    }
    // The name keys are written with the rows: the triggers then have nothing to mend,
    // and a large store is carried without one more update per row.
    for (qsizetype i = 0, n = cibles.size(); i < n; ++i) {
        const QString cle = dst[correspondance[std::size_t(i)].second] + QStringLiteral("Cle");
        if (dst.contains(cle)) {
            cibles << identifiantSql(cle);
            valeurs << QStringLiteral("fr_cle(%1)").arg(valeurs[i]);
        }
    }
    const QString sql = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM ancien.%1 ORDER BY rowid")
                            .arg(identifiantSql(table), cibles.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", ")));
    return executer(db, sql.toUtf8(), erreur);
}

// Positions 1..derniere to the same positions (Num is never copied).
bool copierTable(sqlite3* db, const QString& table, int derniere, QString* erreur)
{
    std::vector<std::pair<int, int>> c;
    for (int p = 1; p <= derniere; ++p)
        c.emplace_back(p, p);
    return copierColonnes(db, table, c, erreur);
}

// Opens base and attaches source as "ancien"; null (with *erreur) on failure.
sqlite3* ouvrirAvecAncienne(const QString& base, const QString& source, QString* erreur)
{
    sqlite3* db = connecter(base, SQLITE_OPEN_READWRITE, erreur);
    if (!db)
        return nullptr;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS ancien", -1, &st, nullptr);
    const QByteArray s = source.toUtf8();
    sqlite3_bind_text(st, 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok) {
        if (erreur)
            *erreur = erreurDe(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

} // namespace

bool copierDansBaseLivree(const QString& source, const QString& baseLivree, const QString& destination,
                          QString* erreur)
{
    if (QFileInfo::exists(destination) && !QFile::remove(destination)) {
        if (erreur)
            *erreur = QStringLiteral("%1 ne peut pas être remplacé").arg(destination);
        return false;
    }
    if (!QFileInfo(source).isFile() || !QFile::copy(baseLivree, destination)) {
        if (erreur)
            *erreur = QStringLiteral("la base livrée ou la base en service est illisible");
        return false;
    }
    // Copied by position: only a store of the program's layout (an older program's
    // Access store has its columns in the same places, under names of its own).
    if (const ExamenBase e = examinerBase(source, true); e.genre != GenreBase::Calvora) {
        QFile::remove(destination);
        if (erreur)
            *erreur = refusBase(source, e, GenreBase::Calvora);
        return false;
    }
    QFile::setPermissions(destination, QFile::permissions(destination) | QFileDevice::WriteOwner);
    sqlite3* db = ouvrirAvecAncienne(destination, source, erreur);
    bool ok = db != nullptr;
    if (ok)
        ok = executer(db, "BEGIN", erreur) && copierTable(db, QStringLiteral("Labo"), 14, erreur) &&
             copierTable(db, QStringLiteral("Passage"), 5, erreur) && copierTable(db, QStringLiteral("Visite"), 6, erreur);
    // A store of a release before the products feature has no Produit table.
    if (ok && tables(db, "ancien").contains(QStringLiteral("Produit")))
        ok = copierTable(db, QStringLiteral("Produit"), 5, erreur);
    if (ok)
        ok = executer(db, "COMMIT", erreur);
    else if (db)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if (!ok) {
        // A rollback that could not be written (a full disk) leaves its journal beside.
        QFile::remove(destination);
        QFile::remove(destination + QStringLiteral("-journal"));
    }
    return ok;
}

std::optional<LignesParTable> compterLignes(const QString& base, QString* erreur)
{
    sqlite3* db = connecter(base, SQLITE_OPEN_READONLY, erreur);
    if (!db)
        return std::nullopt;
    std::optional<LignesParTable> r(std::in_place);
    const QStringList presentes = tables(db, "main");
    for (const QString& table : {QStringLiteral("Labo"), QStringLiteral("Passage"), QStringLiteral("Visite"),
                                 QStringLiteral("Produit")}) {
        if (table == QLatin1String("Produit") && !presentes.contains(table))
            continue;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT count(*) FROM main.%1").arg(identifiantSql(table)).toUtf8();
        const bool lu = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
                        sqlite3_step(st) == SQLITE_ROW;
        if (lu)
            r->emplace_back(table, sqlite3_column_int64(st, 0));
        else if (erreur)
            *erreur = erreurDe(db);
        sqlite3_finalize(st);
        if (!lu) {
            r.reset();
            break;
        }
    }
    sqlite3_close_v2(db);
    return r;
}

bool importerBaseAncienne(const QString& ancienneFournie, const QString& base, QString* erreur,
                          LignesParTable* importees, const std::function<bool()>& avantDEcrire)
{
    for (const QString& f : {ancienneFournie, base}) {
        if (!QFileInfo(f).isFile()) {
            if (erreur)
                *erreur = QStringLiteral("le fichier %1 est introuvable").arg(f);
            return false;
        }
    }
    // A Jet file is first written out as an SQLite file, which then goes through the
    // same mapping as any legacy store.
    QTemporaryDir brouillon;
    QString ancienne = ancienneFournie;
    switch (formatBase(ancienneFournie)) {
    case FormatBase::Jet:
        ancienne = brouillon.filePath(QStringLiteral("ancienne.sqlite"));
        if (!brouillon.isValid() || !convertirJetEnSqlite(ancienneFournie, ancienne, erreur))
            return false;
        break;
    case FormatBase::Sqlite:
        break;
    default:
        if (erreur)
            *erreur = QStringLiteral("le fichier %1 n'est ni une base Access (Jet) ni une base SQLite")
                          .arg(QDir::toNativeSeparators(ancienneFournie));
        return false;
    }
    // Its columns are copied by position: a file of any other layout would be imported
    // without an error, every value in the wrong column.
    if (const ExamenBase e = examinerBase(ancienne); e.genre != GenreBase::Ancienne) {
        if (erreur)
            *erreur = refusBase(ancienneFournie, e, GenreBase::Ancienne);
        return false;
    }
    if (const ExamenBase e = examinerBase(base); e.genre != GenreBase::Calvora) {
        if (erreur)
            *erreur = refusBase(base, e, GenreBase::Calvora);
        return false;
    }
    if (avantDEcrire && !avantDEcrire())
        return false;
    sqlite3* db = ouvrirAvecAncienne(base, ancienne, erreur);
    if (!db)
        return false;
    // The legacy tables have no Num: their positions start with the data columns.
    const std::vector<std::pair<int, int>> labo = {{0, 1}, {1, 2}, {2, 3},  {8, 4},   {7, 5},   {3, 6},   {4, 7},
                                                   {5, 8}, {6, 9}, {9, 10}, {10, 11}, {11, 12}, {12, 13}, {13, 14}};
    const std::vector<std::pair<int, int>> passage = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
    const std::vector<std::pair<int, int>> visite = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 6}};
    // Each table's rows as its one INSERT wrote them.
    LignesParTable ecrites;
    const auto copier = [&](const QString& table, const std::vector<std::pair<int, int>>& correspondance) {
        if (!copierColonnes(db, table, correspondance, erreur))
            return false;
        ecrites.emplace_back(table, sqlite3_changes64(db));
        return true;
    };
    bool ok = executer(db, "BEGIN", erreur) && copier(QStringLiteral("Labo"), labo) &&
              copier(QStringLiteral("Passage"), passage) && copier(QStringLiteral("Visite"), visite);
    // Every telephone of the laboratory table, copied or already there, in pairs of digits.
    if (ok) {
        std::vector<std::tuple<qint64, QString, QString, bool, bool>> lignes;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT Num, Tel, TelP FROM main.Labo", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto texte = [&](int c) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            };
            lignes.emplace_back(sqlite3_column_int64(st, 0), texte(1), texte(2),
                                sqlite3_column_type(st, 1) == SQLITE_NULL, sqlite3_column_type(st, 2) == SQLITE_NULL);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "UPDATE main.Labo SET Tel = ?, TelP = ? WHERE Num = ?", -1, &st, nullptr);
        for (const auto& [num, tel, telP, telNul, telPNul] : lignes) {
            sqlite3_reset(st);
            const QByteArray t = formaterTelephone(tel).toUtf8();
            const QByteArray p = formaterTelephone(telP).toUtf8();
            // A column without value stays without value.
            telNul ? sqlite3_bind_null(st, 1) : sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            telPNul ? sqlite3_bind_null(st, 2) : sqlite3_bind_text(st, 2, p.constData(), int(p.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 3, num);
            if (sqlite3_step(st) != SQLITE_DONE) {
                if (erreur)
                    *erreur = erreurDe(db);
                ok = false;
                break;
            }
        }
        sqlite3_finalize(st);
    }
    if (ok)
        ok = executer(db, "COMMIT", erreur);
    else
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if (ok && importees)
        *importees = ecrites;
    return ok;
}

namespace {

struct FichiersMiseAJour {
    QString base, livree, enCours, ancienne, nouvelle, aCote;
    FichiersMiseAJour(const QString& repProgramme, const QString& cheminBase)
        : base(cheminDans(cheminBase, kBase)), livree(cheminDans(repProgramme, kBaseLivree)),
          enCours(cheminDans(repProgramme, kBaseLivreeEnCours)), ancienne(cheminDans(cheminBase, kAncienneBase)),
          // The upgraded store is made beside the store in use, so that putting it in
          // place is a rename within one folder whatever volume the program is on.
          nouvelle(cheminDans(cheminBase, kBaseMiseAJour)), aCote(nouvelle + QStringLiteral(".tmp"))
    {
    }
};

// Steps 3 and 4, also what a start does after a crash between step 2 and step 4.
bool terminer(const FichiersMiseAJour& f, QString* erreur)
{
    if (QFileInfo::exists(f.nouvelle) && !mettreEnPlace(f.nouvelle, f.base, f.ancienne, erreur))
        return false;
    QFile::remove(f.enCours);
    return true;
}

} // namespace

bool remplacementAuDemarrage(const QString& repProgramme, const QString& cheminBase)
{
    const FichiersMiseAJour f(repProgramme, cheminBase);
    return QFileInfo::exists(f.enCours) || QFileInfo::exists(f.nouvelle) || formatBase(f.base) == FormatBase::Jet ||
           (baseLivreeEnAttente(repProgramme) && QFileInfo::exists(cheminDans(repProgramme, kBase))) ||
           Store::formatAnterieur(f.base);
}

bool Mettre_A_Jour_Base(const QString& repProgramme, const QString& cheminBase, QString* erreur)
{
    const FichiersMiseAJour f(repProgramme, cheminBase);
    QFile::remove(f.nouvelle);
    if (!copierDansBaseLivree(f.base, f.livree, f.aCote, erreur))
        return false;
    if (!synchroniser(f.aCote) || !renommerDurablement(f.aCote, f.nouvelle)) {
        QFile::remove(f.aCote);
        QFile::remove(f.aCote + QStringLiteral("-journal"));
        if (erreur)
            *erreur = QStringLiteral("la base mise à jour n'a pas pu être écrite dans %1")
                          .arg(QDir::toNativeSeparators(cheminBase));
        return false;
    }
    QString raison;
    if (!renommerDurablement(f.livree, f.enCours, &raison)) {
        QFile::remove(f.nouvelle);
        if (erreur)
            *erreur = QStringLiteral("la base livrée %1 ne peut pas être retirée du répertoire du programme (%2) : "
                                     "la mise à jour recommencerait à chaque démarrage. Demandez à la personne qui "
                                     "a installé le programme de donner le droit d'écrire dans ce répertoire.")
                          .arg(QDir::toNativeSeparators(f.livree), raison);
        return false;
    }
    if (!terminer(f, erreur)) {
        // The store in use is untouched: the shipped store goes back for the next start.
        renommerDurablement(f.enCours, f.livree);
        return false;
    }
    return true;
}

QString nomJetGarde(const QString& cheminBase)
{
    // Not Ancien_Quarvel.mdb, which the next upgrade replaces.
    if (!QFileInfo::exists(cheminDans(cheminBase, QStringLiteral("Ancien_Quarvel_Access.mdb"))))
        return QStringLiteral("Ancien_Quarvel_Access.mdb");
    for (int n = 2;; ++n) {
        const QString nom = QStringLiteral("Ancien_Quarvel_Access_%1.mdb").arg(n);
        if (!QFileInfo::exists(cheminDans(cheminBase, nom)))
            return nom;
    }
}

bool convertirBaseJet(const QString& cheminBase, QString* garde, QString* erreur)
{
    const QString base = cheminDans(cheminBase, kBase);
    const QString lue = cheminDans(cheminBase, kBaseJetLue);
    const QString vide = cheminDans(cheminBase, kBaseJetVide);
    const QString nouvelle = cheminDans(cheminBase, kBaseJetConvertie);
    for (const QString& f : {lue, vide, nouvelle})
        QFile::remove(f);
    const auto nettoyer = [&] {
        for (const QString& f : {lue, vide})
            QFile::remove(f);
    };
    // The Jet rows as an SQLite file, then carried by position into a store made from
    // the schema, exactly as the upgrade carries a previous store.
    const auto disposition = [&] {
        const ExamenBase e = examinerBase(lue, true);
        if (e.genre != GenreBase::Calvora && erreur)
            *erreur = refusBase(base, e, GenreBase::Calvora);
        return e.genre == GenreBase::Calvora;
    };
    const bool ok = convertirJetEnSqlite(base, lue, erreur) && disposition() && Store::creer(vide, erreur) &&
                    copierDansBaseLivree(lue, vide, nouvelle, erreur);
    nettoyer();
    if (!ok) {
        QFile::remove(nouvelle);
        return false;
    }
    *garde = nomJetGarde(cheminBase);
    return mettreEnPlace(nouvelle, base, cheminDans(cheminBase, *garde), erreur);
}

bool reprendreMiseAJour(const QString& repProgramme, const QString& cheminBase, QString* compteRendu, QString* erreur)
{
    const FichiersMiseAJour f(repProgramme, cheminBase);
    compteRendu->clear();
    // Step 1 cut short: a partial file that nothing will use, and its journal.
    QFile::remove(f.aCote);
    QFile::remove(f.aCote + QStringLiteral("-journal"));
    if (QFileInfo::exists(f.enCours)) {
        // Step 2 was done: the upgraded store is whole, only its putting in place may
        // be missing (Quarvel.mdb.maj still there) along with the last clean-up.
        if (!terminer(f, erreur))
            return false;
        *compteRendu = QStringLiteral("Une mise à jour de la base de données avait été interrompue. Elle a été "
                                      "terminée : la base mise à jour est en service, la précédente est gardée sous "
                                      "le nom %1.")
                           .arg(kAncienneBase);
        return true;
    }
    if (QFileInfo::exists(f.nouvelle)) {
        // Stopped before the shipped store was taken: the store in use was never
        // touched, and the upgrade simply runs again.
        QFile::remove(f.nouvelle);
        *compteRendu = QStringLiteral("Une mise à jour de la base de données avait été interrompue avant de modifier "
                                      "votre base : elle va être refaite.");
    }
    return true;
}

} // namespace calvora
