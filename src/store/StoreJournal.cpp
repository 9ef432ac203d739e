// The journal of the changes to the book: the change a connection has open, its sentence,
// the journal's reads, and the undo of a change.
#include "store/Journal.h"
#include "store/StoreInterne.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSysInfo>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace calvora {

namespace {

// The columns of each table the journal keeps, by name, in the table's order: the
// layout's own, Num aside (it is the row's number, kept apart).
const std::map<QString, QStringList>& colonnesJournal()
{
    static const std::map<QString, QStringList> c = [] {
        std::map<QString, QStringList> r;
        for (const TableDuSchema& t : tablesDuSchema())
            r[t.nom] = t.colonnes.mid(1);
        return r;
    }();
    return c;
}

QJsonObject objetJson(const QString& t)
{
    return t.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(t.toUtf8()).object();
}

QString texteJson(const QJsonValue& v)
{
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

} // namespace

// The workstation's name comes from CALVORA_POSTE, trimmed, when it is set and not blank.
// Otherwise it is the host name, or "?" when the host name is empty, so a change is never written
// without a workstation.
QString Store::posteCourant()
{
    const QString nomme = qEnvironmentVariable("CALVORA_POSTE").trimmed();
    if (!nomme.isEmpty())
        return nomme;
    const QString machine = QSysInfo::machineHostName();
    return machine.isEmpty() ? QStringLiteral("?") : machine;
}

// The account is the effective user's name from the password database. The USER variable is used
// only when that user has no entry there.
QString Store::compteCourant()
{
    if (const passwd* p = getpwuid(geteuid()))
        return QString::fromLocal8Bit(p->pw_name);
    return qEnvironmentVariable("USER");
}

// The workstation and account are kept as UTF-8 in journal_ so that the SQL function below can
// bind them with SQLITE_STATIC: those buffers live as long as the Store, longer than any statement
// that uses them. On a server (no db_) only these identities are set, and the change number lives
// in a session setting instead.
void Store::brancherJournal()
{
    journal_.poste = posteCourant().toUtf8();
    journal_.compte = compteCourant().toUtf8();
    if (!db_)
        return;
    // fr_changement(): the change open (0 before its first row), NULL when the writes are
    // not the book's changes. fr_changement(medecin, labo, an): the change, made with the
    // first row written, whom that row names being what the journal's filters look for.
    const auto fonction = [](sqlite3_context* ctx, int n, sqlite3_value** v) {
        // The user data is the Store passed to sqlite3_create_function below, so each connection
        // writes to its own journal state.
        auto* s = static_cast<Store*>(sqlite3_user_data(ctx));
        EtatJournal& j = s->journal_;
        // While the journal is silenced (taireJournal), every call returns NULL, which the comment
        // above says marks writes that are not the book's changes.
        if (j.silence) {
            sqlite3_result_null(ctx);
            return;
        }
        // Only the three-argument form opens a change, and only once per transaction. Later calls,
        // of either form, return the same number until a commit or rollback hook resets it to 0.
        if (n == 3 && j.changement == 0) {
            sqlite3* db = sqlite3_context_db_handle(ctx);
            // The row that fired the trigger keeps its number as the statement's own.
            const sqlite3_int64 dernier = sqlite3_last_insert_rowid(db);
            sqlite3_stmt* st = nullptr;
            const QByteArray moment = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
            int r = sqlite3_prepare_v2(db,
                                       "INSERT INTO Modification (Moment, Poste, Compte, Medecin, Labo, An) "
                                       "VALUES (?, ?, ?, ?, ?, ?)",
                                       -1, &st, nullptr);
            if (r == SQLITE_OK) {
                // The moment is local time in ISO form. It is bound SQLITE_TRANSIENT because
                // moment is a local array, while workstation and account outlive the statement.
                sqlite3_bind_text(st, 1, moment.constData(), int(moment.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, j.poste.constData(), int(j.poste.size()), SQLITE_STATIC);
                sqlite3_bind_text(st, 3, j.compte.constData(), int(j.compte.size()), SQLITE_STATIC);
                // The doctor, lab and year are bound as the trigger passed them, keeping their
                // SQLite types.
                for (int i = 0; i < 3; ++i)
                    sqlite3_bind_value(st, 4 + i, v[i]);
                r = sqlite3_step(st);
            }
            sqlite3_finalize(st);
            // A failed insert becomes an error of the SQL function, so the statement whose trigger
            // called it fails too.
            if (r != SQLITE_DONE) {
                sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
                return;
            }
            // The new Modification row's id is the change number. Restoring the last insert rowid
            // next hides this insert from whoever reads the triggering statement's rowid.
            j.changement = sqlite3_last_insert_rowid(db);
            sqlite3_set_last_insert_rowid(db, dernier);
        }
        sqlite3_result_int64(ctx, j.changement);
    };
    // One callback serves both arities, and n tells them apart at call time.
    for (int n : {0, 3})
        sqlite3_create_function(db_, "fr_changement", n, SQLITE_UTF8, this, fonction, nullptr, nullptr);
    // The change ends with its transaction, committed or not.
    sqlite3_commit_hook(
        db_,
        [](void* p) {
            // Returning 0 lets the commit go on; a non-zero value would turn it into a rollback.
            static_cast<Store*>(p)->journal_.changement = 0;
            return 0;
        },
        this);
    sqlite3_rollback_hook(db_, [](void* p) { static_cast<Store*>(p)->journal_.changement = 0; }, this);
}

// On a store file the number is in memory. On a server it is the session setting, read with
// missing_ok so that an unset setting gives NULL. Empty text, or the "-1" set by taireJournal,
// both come out as 0.
qint64 Store::changementOuvert()
{
    if (db_)
        return journal_.changement;
    Requete q(*this, "SELECT current_setting('calvora.changement', true)");
    if (!q.ligne())
        return 0;
    const qint64 n = q.texte(0).toLongLong();
    return n > 0 ? n : 0;
}

// On a server the setting is session-wide (is_local false). "-1" marks silence and empty text
// clears it. The result is whether set_config answered with its row.
bool Store::taireJournal(bool taire)
{
    if (db_) {
        journal_.silence = taire;
        return true;
    }
    Requete q(*this, "SELECT set_config('calvora.changement', ?, false)");
    return q.lier(taire ? QStringLiteral("-1") : QString()).ligne();
}

// Counts are keyed by table and kind: 'A' when Avant is NULL (a row added), 'S' when Apres is NULL
// (a row deleted), 'M' otherwise. For example, a change of 350 rows gives a sentence from its
// first 200 rows with counts over all 350.
Lu<QString> Store::decrireModification(qint64 num)
{
    const int avant = echecs_;
    std::vector<LigneJournal> lignes;
    ComptesJournal comptes;
    {
        // The first rows say what the change was; the counts, how far it went.
        Requete q(*this, "SELECT Objet, Ligne, Avant, Apres FROM Journal WHERE Modification = ? ORDER BY Num LIMIT 200");
        q.lier(num);
        while (q.ligne())
            lignes.push_back({q.texte(0), q.entier(1), objetJson(q.texte(2)), objetJson(q.texte(3))});
    }
    // Exactly 200 rows means the list may have been cut, so the counts come from the grouped query
    // over every row of the change. Fewer rows means the list is whole and is counted in memory.
    if (lignes.size() == 200) {
        Requete q(*this, "SELECT Objet, Avant IS NULL, Apres IS NULL, count(*) FROM Journal WHERE Modification = ? "
                         "GROUP BY Objet, Avant IS NULL, Apres IS NULL");
        q.lier(num);
        while (q.ligne())
            comptes[{q.texte(0), q.entier(1) ? 'A' : q.entier(2) ? 'S' : 'M'}] = q.entier(3);
    } else {
        for (const LigneJournal& l : lignes)
            ++comptes[{l.objet, l.ajout() ? 'A' : l.suppression() ? 'S' : 'M'}];
    }
    return lu(avant, decrireChangement(lignes, comptes));
}

// If the sentence cannot be read, the text stays empty and the read of the change itself is not
// made to fail.
void Store::completerTexte(Modification& m)
{
    // A change written outside the program's routines (a single statement) has its
    // sentence made when it is read.
    if (!m.texte.isEmpty())
        return;
    const auto t = decrireModification(m.num);
    if (t.ok())
        m.texte = *t;
}

// An empty impose makes the sentence from the journal rows. annule 0 is stored as NULL through
// NULLIF, so only an undo carries an Annule value.
bool Store::ecrireTexteChangement(qint64 num, const QString& impose, qint64 annule)
{
    const auto texte = impose.isEmpty() ? decrireModification(num) : Lu<QString>(impose);
    if (!texte.ok())
        return false;
    Requete maj(*this, "UPDATE Modification SET Texte = ?, Annule = NULLIF(CAST(? AS INTEGER), 0) WHERE Num = ?");
    if (!maj.lier(*texte).lier(annule).lier(num).executer())
        return false;
    // The number of the change whose text was written is remembered in journal_.
    journal_.texteEcrit = num;
    return true;
}

namespace {
// Any reader with texte and entier by position fits, as long as its columns follow
// kColonnesModification's order.
template <typename R>
Store::Modification lireModification(const R& q)
{
    Store::Modification m;
    m.num = q.entier(0);
    m.moment = q.texte(1);
    m.poste = q.texte(2);
    m.compte = q.texte(3);
    m.texte = q.texte(4);
    m.medecin = q.texte(5);
    m.labo = q.texte(6);
    m.an = q.texte(7);
    m.annule = q.entier(8);
    m.annuleePar = q.entier(9);
    return m;
}
// Column 8 is the change this one undid (0 if none). Column 9 is the highest-numbered change that
// undid this one, 0 if none. The trailing space lets a WHERE clause be appended directly.
constexpr const char* kColonnesModification =
    "SELECT m.Num, m.Moment, m.Poste, m.Compte, m.Texte, m.Medecin, m.Labo, m.An, coalesce(m.Annule, 0), "
    "coalesce((SELECT max(a.Num) FROM Modification a WHERE a.Annule = m.Num), 0) FROM Modification m ";
} // namespace

// Changes come newest first, at most nombre of them, all numbered below avant. avant 0 or less
// starts from the newest, so a next page passes the smallest number of the previous page.
Lu<std::vector<Store::Modification>> Store::modifications(const FiltreJournal& f, int nombre, qint64 avant)
{
    const int echecsAvant = echecs_;
    std::vector<Modification> r;
    // Each filter is a value compared or left out by its own NULL: one statement for all.
    static const QByteArray sql =
        QByteArray(kColonnesModification) +
        "WHERE m.Num < ?1 AND (?2 IS NULL OR substr(m.Moment, 1, 10) = ?2) AND (?3 IS NULL OR m.Medecin = ?3 COLLATE "
        "NOCASE) AND (?4 IS NULL OR m.Labo = ?4 COLLATE NOCASE) AND (?5 IS NULL OR m.Poste = ?5) ORDER BY m.Num DESC "
        "LIMIT ?6";
    {
    Requete q(*this, sql.constData());
    // The binding order follows ?1 to ?6: the upper bound, the day, the doctor, the lab, the
    // workstation, then the limit.
    q.lier(avant > 0 ? avant : std::numeric_limits<qint64>::max());
    const auto filtre = [&](const QString& v) {
        if (v.isEmpty())
            q.lierNul();
        else
            q.lier(v);
    };
    // The day is matched against the first ten characters of Moment, its ISO date. The doctor and
    // lab are trimmed and matched without case; the workstation is matched exactly as given.
    filtre(f.jour.isValid() ? f.jour.toString(Qt::ISODate) : QString());
    filtre(f.medecin.trimmed());
    filtre(f.labo.trimmed());
    filtre(f.poste);
    q.lier(qint64(nombre));
    while (q.ligne())
        r.push_back(lireModification(q));
    }
    // Missing sentences are made after q's block has closed, since completerTexte runs statements
    // of its own.
    for (Modification& m : r)
        completerTexte(m);
    return lu(echecsAvant, std::move(r));
}

// An unknown number gives an empty optional, not a failed read.
Lu<std::optional<Store::Modification>> Store::modification(qint64 num)
{
    const int avant = echecs_;
    std::optional<Modification> r;
    {
        Requete q(*this, (QByteArray(kColonnesModification) + "WHERE m.Num = ?").constData());
        q.lier(num);
        if (q.ligne())
            r = lireModification(q);
    }
    if (r)
        completerTexte(*r);
    return lu(avant, std::move(r));
}

// The change returned is neither an undo (Annule 0 after coalesce) nor undone by a later one.
Lu<std::optional<Store::Modification>> Store::derniereModification(const QString& poste)
{
    const int avant = echecs_;
    std::optional<Modification> r;
    {
        // Newest first by number, the last change of the workstation reached at once (the
        // index of the undone would hand every change not undone to a sort).
        Requete q(*this, (QByteArray(kColonnesModification) +
                          "WHERE m.Poste = ? AND coalesce(m.Annule, 0) = 0 AND NOT EXISTS (SELECT 1 FROM Modification a "
                          "WHERE a.Annule = m.Num) ORDER BY m.Num DESC LIMIT 1")
                             .constData());
        q.lier(poste);
        if (q.ligne())
            r = lireModification(q);
    }
    if (r)
        completerTexte(*r);
    return lu(avant, std::move(r));
}

// Each workstation that wrote a change appears once, sorted.
Lu<QStringList> Store::postesDuJournal()
{
    const int avant = echecs_;
    QStringList r;
    Requete q(*this, "SELECT DISTINCT Poste FROM Modification WHERE Poste IS NOT NULL ORDER BY Poste");
    while (q.ligne())
        r << q.texte(0);
    return lu(avant, std::move(r));
}

// The checks run inside transaction(). Each refusal returns false and leaves a.etat saying why,
// while a failed read or write leaves a.etat as it was, and the code after the call then gives it
// a message.
Store::Annulation Store::annulerModification(
    qint64 num, const std::function<std::optional<QString>(const LigneVisite&, bool)>& regle)
{
    Annulation a;
    erreur_.clear();
    QString texte;
    const bool ok = transaction([&] {
        {
            const auto m = modification(num);
            if (!m.ok())
                return false;
            if (!*m) {
                a.etat = Annulation::Etat::Disparue;
                return false;
            }
            if ((*m)->annuleePar) {
                a.etat = Annulation::Etat::DejaAnnulee;
                return false;
            }
            // A negative Annule marks a purge, and a purge is refused here with a pointer to the
            // backup copy.
            if ((*m)->annule < 0) {
                a.etat = Annulation::Etat::Refusee;
                a.raison = QStringLiteral("Une purge ne s'annule pas ici : les visites purgées sont dans la copie de "
                                          "sécurité faite juste avant elle (menu Options, restaurer une copie).");
                return false;
            }
            texte = (*m)->texte;
        }
        std::vector<LigneJournal> lignes;
        {
            // Rows are undone newest first, the reverse of the order they were written in.
            Requete q(*this, "SELECT Objet, Ligne, Avant, Apres FROM Journal WHERE Modification = ? ORDER BY Num DESC");
            q.lier(num);
            while (q.ligne())
                lignes.push_back({q.texte(0), q.entier(1), objetJson(q.texte(2)), objetJson(q.texte(3))});
            if (q.echec())
                return false;
        }
        if (lignes.empty()) {
            a.etat = Annulation::Etat::Disparue;
            return false;
        }
        // visiteSeule tells the rule whether the change touched exactly one visit.
        const bool visiteSeule =
            std::count_if(lignes.begin(), lignes.end(), [](const LigneJournal& l) { return l.objet == "Visite"; }) == 1;
        for (const LigneJournal& l : lignes) {
            // Rows of tables outside the journal's list are skipped, not undone.
            const auto c = colonnesJournal().find(l.objet);
            if (c == colonnesJournal().end())
                continue;
            const QStringList& colonnes = c->second;
            // Only the journal's own table names reach the statement's text.
            const QByteArray table = c->first.toLatin1();
            // The row as it is now, compared with what the change left.
            std::optional<QStringList> actuelle;
            {
                const QByteArray sql = "SELECT " + colonnes.join(QStringLiteral(", ")).toLatin1() + " FROM " + table +
                                       " WHERE Num = ?";
                Requete q(*this, sql.constData());
                q.lier(l.ligne);
                if (q.ligne()) {
                    QStringList v;
                    for (int i = 0; i < colonnes.size(); ++i)
                        v << q.texte(i);
                    actuelle = v;
                }
                if (q.echec())
                    return false;
            }
            // Each journal column, turned to text by texteJson, must equal the current column
            // text. A row that no longer exists never matches.
            const auto pareille = [&](const QJsonObject& o) {
                if (!actuelle)
                    return false;
                for (int i = 0; i < colonnes.size(); ++i)
                    if (texteJson(o.value(colonnes[i])) != (*actuelle)[i])
                        return false;
                return true;
            };
            // This reads as (added or modified) ? the row equals what the change left : the
            // deleted row is still absent. Anything else means a later write touched the row.
            const bool attendue = l.ajout() || !l.suppression() ? pareille(l.apres) : !actuelle.has_value();
            if (!attendue) {
                a.etat = Annulation::Etat::Changee;
                a.raison = QStringLiteral("Ce qu'elle a changé a été modifié depuis (") +
                           decrireChangement({l}, {{{l.objet, l.ajout() ? 'A' : l.suppression() ? 'S' : 'M'}, 1}}) +
                           QStringLiteral(") : l'annulation remettrait autre chose que ce qu'elle a remplacé.");
                return false;
            }
            // Undoing an addition deletes the row. No rule is checked for it.
            if (l.ajout()) {
                Requete d(*this, ("DELETE FROM " + table + " WHERE Num = ?").constData());
                if (!d.lier(l.ligne).executer())
                    return false;
                continue;
            }
            // A row put back: its rules first.
            if (l.objet == QLatin1String("Labo")) {
                // A lab put back must not take a name whose key another lab already has. The row's
                // own number is excluded, since an update keeps it.
                const QString nom = texteJson(l.avant.value(QStringLiteral("Labo")));
                Requete q(*this, "SELECT Labo FROM Labo WHERE LaboCle = fr_cle(?) AND Num <> ? LIMIT 1");
                q.lier(nom).lier(l.ligne);
                if (q.ligne()) {
                    a.etat = Annulation::Etat::Refusee;
                    a.raison = QStringLiteral("Le nom %1 est déjà celui d'un autre laboratoire.").arg(q.texte(0));
                    return false;
                }
                if (q.echec())
                    return false;
            }
            // A read that fails inside regle raises echecs_, and that is treated as a failure
            // rather than a refusal.
            if (l.objet == QLatin1String("Visite") && regle) {
                const QJsonObject& v = l.avant;
                const LigneVisite visite{l.ligne,
                                         texteJson(v.value(QStringLiteral("Medecin"))),
                                         texteJson(v.value(QStringLiteral("Labo"))),
                                         texteJson(v.value(QStringLiteral("Jour"))),
                                         texteJson(v.value(QStringLiteral("Mois"))),
                                         texteJson(v.value(QStringLiteral("An"))),
                                         texteJson(v.value(QStringLiteral("Heure")))};
                const int echecsAvant = echecs_;
                const auto refus = regle(visite, visiteSeule);
                if (echecs_ != echecsAvant)
                    return false;
                if (refus) {
                    a.etat = Annulation::Etat::Refusee;
                    a.raison = *refus;
                    return false;
                }
            }
            QByteArray sql;
            if (l.suppression()) {
                QStringList marques;
                // The count includes the last column, so there is one marker more than colonnes,
                // for Num: 3 columns give 4 markers.
                for (int i = 0; i <= colonnes.size(); ++i)
                    marques << QStringLiteral("?");
                sql = "INSERT INTO " + table + " (Num, " + colonnes.join(QStringLiteral(", ")).toLatin1() + ") VALUES (" +
                      marques.join(QStringLiteral(", ")).toLatin1() + ")";
            } else {
                // Joining with " = ?, " and ending with " = ?" gives, for columns a and b, "UPDATE
                // t SET a = ? , b = ?" followed by "WHERE Num = ?".
                sql = "UPDATE " + table + " SET " + colonnes.join(QStringLiteral(" = ?, ")).toLatin1() +
                      " = ? WHERE Num = ?";
            }
            Requete w(*this, sql.constData());
            // Num is bound first for the insert and last for the update, matching where its marker
            // sits in each statement.
            if (l.suppression())
                w.lier(l.ligne);
            for (const QString& col : colonnes) {
                const QJsonValue v = l.avant.value(col);
                // A value that is JSON null or absent is written as NULL; every other value is
                // written as its text.
                if (v.isNull() || v.isUndefined())
                    w.lierNul();
                else
                    w.lier(texteJson(v));
            }
            if (!l.suppression())
                w.lier(l.ligne);
            if (!w.executer())
                return false;
        }
        // The undo's own writes opened a new change through the triggers. Marking it with Annule =
        // num is what makes modification(num) report annuleePar. With no change opened, nothing is
        // written.
        const qint64 nouvelle = changementOuvert();
        return nouvelle <= 0 || ecrireTexteChangement(nouvelle, QStringLiteral("annulation : ") + texte, num);
    });
    if (ok)
        a.etat = Annulation::Etat::Faite;
    else if (a.etat == Annulation::Etat::Erreur && erreur_.isEmpty())
        erreur_ = QStringLiteral("l'annulation n'a pas pu être écrite");
    return a;
}

// A setting that is not stored reads as an empty string, not as a failure.
Lu<QString> Store::reglage(const QString& nom)
{
    const int avant = echecs_;
    QString r;
    {
        Requete q(*this, "SELECT Valeur FROM Reglage WHERE Nom = ?");
        q.lier(nom);
        if (q.ligne())
            r = q.texte(0);
    }
    return lu(avant, r);
}

bool Store::fixerReglage(const QString& nom, const QString& valeur)
{
    erreur_.clear();
    // ?2 serves both the insert and the update, so a name already present has its value replaced.
    Requete q(*this, "INSERT INTO Reglage (Nom, Valeur) VALUES (?1, ?2) ON CONFLICT (Nom) DO UPDATE SET Valeur = ?2 "
                     "RETURNING Nom");
    return q.lier(nom).lier(valeur).executer();
}

// avant is compared as text with ISO moments, so string order matches time order. The result is -1
// on failure, 0 when nothing is old enough, otherwise the value of changements_ after the
// deletions.
int Store::oublierModificationsAvant(const QString& avant)
{
    // Most days nothing is old enough: the oldest change, found by its number, says so
    // without a write, and without a lookup the engine would want statistics for.
    {
        Requete q(*this, "SELECT Moment FROM Modification ORDER BY Num LIMIT 1");
        const bool une = q.ligne();
        if (q.echec())
            return -1;
        // Numbers grow with time, so the lowest-numbered change is the oldest. If it is not older
        // than avant, nothing else is.
        if (!une || q.texte(0) >= avant)
            return 0;
    }
    int n = -1;
    transaction([&] {
        // Journal rows go first, while their Modification rows still exist for the subquery to
        // find them.
        Requete j(*this, "DELETE FROM Journal WHERE Modification IN (SELECT Num FROM Modification WHERE Moment < ?)");
        if (!j.lier(avant).executer())
            return false;
        Requete m(*this, "DELETE FROM Modification WHERE Moment < ?");
        if (!m.lier(avant).executer())
            return false;
        n = int(changements_);
        return true;
    });
    return n;
}

} // namespace calvora
