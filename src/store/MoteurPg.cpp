// The store on a PostgreSQL server: the engine behind the statement seam (Moteur.h), the
// session every connection of the programs sets up, its reconnection when the server or
// the network dropped it, and the wait for what the server sends; and the bare connection
// the copies between a store file and a server go through (LienServeur.h).
#include "store/Moteur.h"
#include "store/DialectePg.h"
#include "store/LienServeur.h"
#include "store/StoreInterne.h"

#include <QElapsedTimer>
#include <QHash>
#include <cerrno>
#include <charconv>
#include <libpq-fe.h>
#include <poll.h>
#include <vector>

namespace calvora {

class MoteurPg final : public Moteur {
public:
    MoteurPg(Store& s, PGconn* c) : store_(s), c_(c) { parametrerSession(); }
    ~MoteurPg() override { PQfinish(c_); }

    std::unique_ptr<MoteurRequete> preparer(const char* sql, QString* erreur) override;
    bool executer(const char* sql, QString* erreur) override;
    bool envoyerSeul(const char* sql) override
    {
        PGresult* r = PQexec(c_, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    bool connexionPerdue() const override { return PQstatus(c_) == CONNECTION_BAD; }
    QString motDeLaConnexion() const override { return QString::fromUtf8(PQerrorMessage(c_)).trimmed(); }
    bool transactionLaisseeOuverte() const override { return PQtransactionStatus(c_) != PQTRANS_IDLE; }
    qint64 versionDonnees(qint64) override
    {
        // A lost connection (the server stopped, the network down) is made again from
        // here as from any statement, so that the window follows again by itself.
        if (connexionPerdue())
            retablirConnexion();
        // The server's word that a commit changed the visits, this connection's own
        // commits left out.
        PQconsumeInput(c_);
        while (PGnotify* n = PQnotifies(c_)) {
            if (n->be_pid != PQbackendPID(c_))
                ++motsRecus_;
            PQfreemem(n);
        }
        return motsRecus_;
    }

    // A connection is made again when the server or the network dropped it, with this
    // program's session settings, but never inside a transaction: what that did is lost
    // with it, so its statements fail until it ends. False while it cannot be made.
    bool retablirConnexion();
    void parametrerSession();
    // The result of the command just sent (its last, or its first error); a wait that
    // lasts is signalled as on a store file.
    PGresult* resultat();
    // The next result of the command sent (a row, when they are taken one by one), null
    // at its end; and the wait for what the server sends.
    PGresult* resultatSuivant();
    void attendre();
    // What remains of the command sent, taken off the connection (which carries one at a
    // time), and the end of the wait shown.
    void vider();

    Store& store_;
    PGconn* c_;
    // The server's prepared statements of this connection, by their text.
    QHash<QByteArray, QByteArray> preparees_;
    // The store's statements as rewritten for the server, by their text.
    QHash<QByteArray, QByteArray> traductions_;
    // The words about the visits other connections' commits sent so far.
    qint64 motsRecus_ = 0;
};

class RequetePg final : public MoteurRequete {
public:
    RequetePg(MoteurPg& m, QByteArray sql, bool lecture) : moteur_(m), sql_(std::move(sql)), lecture_(lecture) {}
    ~RequetePg() override
    {
        PQclear(res_);
        // A read given row by row and left before its end: the rest is taken off the
        // connection, which would otherwise refuse the next statement.
        if (enCours_)
            moteur_.vider();
    }

    // A null value is SQL NULL: an empty text is sent as one.
    void lierTexte(QByteArray u) override
    {
        if (u.isNull())
            u = QByteArray("");
        valeurs_.push_back(std::move(u));
        types_.push_back(kTexte);
    }
    void lierNul() override
    {
        valeurs_.emplace_back();
        types_.push_back(kTexte);
    }
    void lierEntier(qint64 v) override
    {
        valeurs_.push_back(QByteArray::number(v));
        types_.push_back(kEntier);
    }
    void parLigne() override { parLigne_ = true; }
    void recommencer() override
    {
        if (enCours_)
            moteur_.vider();
        PQclear(res_);
        res_ = nullptr;
        valeurs_.clear();
        types_.clear();
        rang_ = -1;
        echec_ = false;
        ecriture_ = false;
        changements_ = 0;
        numAjoute_.reset();
        enCours_ = false;
    }

    Pas avancer() override
    {
        if (echec_)
            return Pas::Echec;
        if (!res_ && !executer())
            return Pas::Echec;
        if (enCours_)
            return suivante();
        if (rang_ + 1 < PQntuples(res_)) {
            ++rang_;
            // A write's rows (RETURNING) only tell the number of the row it added.
            return ecriture_ ? Pas::Fin : Pas::Ligne;
        }
        return Pas::Fin;
    }
    std::optional<QByteArrayView> octets(int col) const override
    {
        if (PQgetisnull(res_, rang_, col))
            return std::nullopt;
        return QByteArrayView(PQgetvalue(res_, rang_, col), PQgetlength(res_, rang_, col));
    }
    qint64 entier(int col) const override
    {
        // A whole number as the server writes it is read at once; any other text
        // through the general reading.
        const char* d = PQgetvalue(res_, rang_, col);
        const int n = PQgetlength(res_, rang_, col);
        qint64 v = 0;
        if (const auto [fin, erreur] = std::from_chars(d, d + n, v); erreur == std::errc() && fin == d + n)
            return v;
        return QByteArray::fromRawData(d, n).toLongLong();
    }

    bool lecture() const override { return lecture_; }
    void noterEcriture(qint64& changements, qint64& dernierNum) const override
    {
        if (!ecriture_)
            return;
        changements = changements_;
        if (numAjoute_)
            dernierNum = *numAjoute_;
    }
    QString erreur() const override { return erreur_; }

private:
    static constexpr Oid kTexte = 25;  // text
    static constexpr Oid kEntier = 20; // bigint

    // Row by row: the first result is there (rang_ -1); each call takes the next one.
    Pas suivante()
    {
        if (rang_ >= 0) {
            PQclear(res_);
            res_ = moteur_.resultatSuivant();
        }
        rang_ = 0;
        if (PQresultStatus(res_) == PGRES_SINGLE_TUPLE)
            return Pas::Ligne;
        // The end (the result without rows), or a failure: what remains is taken off.
        enCours_ = false;
        moteur_.vider();
        if (PQresultStatus(res_) != PGRES_TUPLES_OK)
            return echouerPg();
        return Pas::Fin;
    }
    bool executer()
    {
        moteur_.retablirConnexion();
        // A read that meets a connection the server ended while it was idle (a restart
        // overnight) is made again once on a new one: it changed nothing, and the failure
        // of the first try is not one the user is told of.
        if (executerUneFois() || !lecture_ || moteur_.store_.enTransaction_ || !moteur_.connexionPerdue())
            return !echec_;
        echec_ = false;
        PQclear(res_);
        res_ = nullptr;
        if (!moteur_.retablirConnexion())
            return echouer();
        return executerUneFois();
    }
    bool executerUneFois()
    {
        PGconn* c = moteur_.c_;
        // Each statement is prepared once per connection, by its text and the types of
        // its values.
        QByteArray cle = sql_;
        for (Oid t : types_)
            cle += t == kTexte ? 't' : 'i';
        QByteArray nom = moteur_.preparees_.value(cle);
        if (nom.isEmpty()) {
            nom = "calvora_" + QByteArray::number(moteur_.preparees_.size() + 1);
            PGresult* p = PQprepare(c, nom.constData(), sql_.constData(), int(types_.size()), types_.data());
            const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
            if (!ok)
                noterErreur(QString::fromUtf8(p ? PQresultErrorMessage(p) : PQerrorMessage(c)).trimmed());
            PQclear(p);
            if (!ok)
                return echouer();
            moteur_.preparees_.insert(cle, nom);
        }
        std::vector<const char*> pointeurs;
        for (const QByteArray& v : valeurs_)
            pointeurs.push_back(v.isNull() ? nullptr : v.constData());
        const bool envoye =
            PQsendQueryPrepared(c, nom.constData(), int(pointeurs.size()), pointeurs.data(), nullptr, nullptr, 0);
        if (envoye && parLigne_ && lecture_ && PQsetSingleRowMode(c)) {
            // The first row (or the failure, so that a lost connection is tried again as
            // for any read); the others are taken by avancer().
            res_ = moteur_.resultatSuivant();
            if (PQresultStatus(res_) == PGRES_SINGLE_TUPLE || PQresultStatus(res_) == PGRES_TUPLES_OK) {
                enCours_ = true;
                rang_ = -1;
                return true;
            }
            moteur_.vider();
        } else {
            res_ = envoye ? moteur_.resultat() : nullptr;
        }
        const ExecStatusType etat = PQresultStatus(res_);
        if (etat != PGRES_TUPLES_OK && etat != PGRES_COMMAND_OK) {
            echouerPg();
            return false;
        }
        if (!lecture_) {
            ecriture_ = true;
            changements_ = QByteArray(PQcmdTuples(res_)).toLongLong();
            if (PQntuples(res_) > 0)
                numAjoute_ = QByteArray(PQgetvalue(res_, 0, 0)).toLongLong();
        }
        return true;
    }
    bool echouer()
    {
        echec_ = true;
        return false;
    }
    // The statement's failure as the server words it (its result's text, else the
    // connection's).
    Pas echouerPg()
    {
        QString e = QString::fromUtf8(PQresultErrorMessage(res_)).trimmed();
        if (e.isEmpty())
            e = moteur_.motDeLaConnexion();
        noterErreur(e);
        echouer();
        return Pas::Echec;
    }
    // Each failure met is at once the store's last word, even one that a second try on a
    // new connection then gets past.
    void noterErreur(const QString& e)
    {
        erreur_ = e;
        moteur_.store_.erreur_ = e;
    }

    MoteurPg& moteur_;
    // The statement, its values (a null one is SQL NULL) and their types, the result and
    // the row reached.
    QByteArray sql_;
    bool lecture_;
    std::vector<QByteArray> valeurs_;
    std::vector<Oid> types_;
    PGresult* res_ = nullptr;
    int rang_ = -1;
    bool echec_ = false;
    QString erreur_;
    // A write: what it did.
    bool ecriture_ = false;
    qint64 changements_ = 0;
    std::optional<qint64> numAjoute_;
    // Row by row (parLigne): asked, and results still to take off the connection.
    bool parLigne_ = false;
    bool enCours_ = false;
};

std::unique_ptr<MoteurRequete> MoteurPg::preparer(const char* sql, QString*)
{
    // Each statement text is rewritten once per connection, not at each use. The server
    // prepares it at its first run, when the types of its values are known.
    auto t = traductions_.constFind(sql);
    if (t == traductions_.constEnd())
        t = traductions_.insert(sql, traduirePourServeur(sql));
    return std::make_unique<RequetePg>(*this, *t, estUneLecture(sql));
}

bool MoteurPg::executer(const char* sql, QString* erreur)
{
    const auto envoyer = [&] {
        PGresult* r = PQsendQuery(c_, sql) ? resultat() : nullptr;
        const ExecStatusType etat = PQresultStatus(r);
        const bool ok = etat == PGRES_COMMAND_OK || etat == PGRES_TUPLES_OK;
        if (!ok && erreur)
            *erreur = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c_)).trimmed();
        PQclear(r);
        return ok;
    };
    retablirConnexion();
    if (envoyer())
        return true;
    // A transaction that could not begin on a connection the server ended while it
    // was idle begins on a new one: nothing was done yet.
    if (store_.enTransaction_ || !connexionPerdue() || qstrncmp(sql, "BEGIN", 5) != 0 || !retablirConnexion())
        return false;
    return envoyer();
}

void MoteurPg::parametrerSession()
{
    // Sent as they are: a connection lost here again is not made again from here.
    const auto regler = [&](const QByteArray& sql) { PQclear(PQexec(c_, sql.constData())); };
    // A write waits for another workstation's lock as long as on a store file, then fails.
    regler("SET lock_timeout = " + QByteArray::number(g_attenteMaximale));
    regler("SET application_name = 'Calvora'");
    // Each statement is planned with its values: the search pattern is then folded once,
    // not once per row, and a name's lookup uses the index its value allows.
    regler("SET plan_cache_mode = force_custom_plan");
    // Other workstations' changes to the visits (see Store::modifieeAilleurs).
    regler(QByteArray("LISTEN ") + kCanalVisites);
    // Where this session's changes come from, for the journal the server's triggers write
    // (see objetsDuServeur).
    const QByteArray poste = Store::posteCourant().toUtf8(), compte = Store::compteCourant().toUtf8();
    const char* valeurs[2] = {poste.constData(), compte.constData()};
    PQclear(PQexecParams(c_, "SELECT set_config('calvora.poste', $1, false), set_config('calvora.compte', $2, false)",
                         2, nullptr, valeurs, nullptr, nullptr, 0));
}

bool MoteurPg::retablirConnexion()
{
    if (!connexionPerdue())
        return true;
    if (store_.enTransaction_)
        return false;
    PQreset(c_);
    preparees_.clear();
    // The session's advisory locks went with it.
    store_.publicationServeur_ = false;
    if (PQstatus(c_) != CONNECTION_OK)
        return false;
    parametrerSession();
    // What was committed while the connection was gone was told to a session that no
    // longer exists (and a word heard just before, whose reading then failed, is used
    // up): a connection made again counts as a word, and everything is read again.
    ++motsRecus_;
    return true;
}

void MoteurPg::attendre()
{
    // A statement waits on the server for a lock another workstation holds (a booking,
    // a purge) up to lock_timeout: past a second the wait is shown, as the busy handler
    // does on a store file.
    QElapsedTimer t;
    t.start();
    while (PQisBusy(c_)) {
        pollfd p{PQsocket(c_), POLLIN, 0};
        const int r = ::poll(&p, 1, store_.attenteSignalee_ ? -1 : int(std::max<qint64>(0, 1000 - t.elapsed())));
        if (r == 0 && !store_.attenteSignalee_) {
            store_.attenteSignalee_ = true;
            if (g_signalAttente)
                g_signalAttente(true);
        } else if (r < 0 && errno != EINTR) {
            return;
        } else if (r > 0 && !PQconsumeInput(c_)) {
            return;
        }
    }
}

PGresult* MoteurPg::resultatSuivant()
{
    attendre();
    return PQgetResult(c_);
}

void MoteurPg::vider()
{
    while (PGresult* r = resultatSuivant())
        PQclear(r);
    store_.finAttente();
}

PGresult* MoteurPg::resultat()
{
    // As PQexec: the last result, or the first error (the statements after it are not run).
    PGresult* garde = nullptr;
    while (PGresult* r = resultatSuivant()) {
        if (garde && PQresultStatus(garde) == PGRES_FATAL_ERROR) {
            PQclear(r);
            continue;
        }
        PQclear(garde);
        garde = r;
    }
    store_.finAttente();
    return garde;
}

std::unique_ptr<Moteur> moteurPg(Store& s, pg_conn* pg)
{
    return std::make_unique<MoteurPg>(s, pg);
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

QString baseDuServeur(pg_conn* c)
{
    return QString::fromUtf8(PQdb(c));
}

QString descriptionServeur(pg_conn* c)
{
    const QString hote = QString::fromUtf8(PQhost(c));
    return QStringLiteral("base %1 sur le serveur %2")
        .arg(baseDuServeur(c), hote.startsWith(QLatin1Char('/')) ? QStringLiteral("local") : hote);
}

namespace {

// One value in COPY's text format.
void ajouterChamp(QByteArray& ligne, QByteArrayView v)
{
    for (const char o : v) {
        switch (o) {
        case '\\': ligne += "\\\\"; break;
        case '\t': ligne += "\\t"; break;
        case '\n': ligne += "\\n"; break;
        case '\r': ligne += "\\r"; break;
        default: ligne += o;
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

// A statement with its values bound as text parameters; the caller clears the result.
PGresult* requeteParametree(PGconn* c, const QString& sql, const QStringList& valeurs)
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

// The results a command left on the connection, which carries one command at a time.
void viderResultats(PGconn* c)
{
    while (PGresult* r = PQgetResult(c))
        PQclear(r);
}

} // namespace

LienServeur::LectureConnexion LienServeur::lireConnexion(const QString& connexion)
{
    LectureConnexion r;
    char* raison = nullptr;
    PQconninfoOption* options = PQconninfoParse(connexion.toUtf8().constData(), &raison);
    if (raison)
        r.detail = QString::fromUtf8(raison).trimmed();
    PQfreemem(raison);
    r.lisible = options != nullptr;
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            r.motDePasse = true;
    PQconninfoFree(options);
    return r;
}

std::unique_ptr<LienServeur> LienServeur::joindre(const QString& connexion, bool utf8Exigee, QString* erreur)
{
    PGconn* c = joindreServeur(connexion, utf8Exigee, erreur);
    return c ? std::unique_ptr<LienServeur>(new LienServeur(c)) : nullptr;
}

LienServeur::~LienServeur()
{
    PQfinish(c_);
}

QString LienServeur::utilisateur() const
{
    return QString::fromUtf8(PQuser(c_));
}

QString LienServeur::base() const
{
    return baseDuServeur(c_);
}

QString LienServeur::motDeLaConnexion() const
{
    return QString::fromUtf8(PQerrorMessage(c_)).trimmed();
}

bool LienServeur::executer(const QString& sql, QString* erreur, const QStringList& valeurs)
{
    PGresult* r = requeteParametree(c_, sql, valeurs);
    const ExecStatusType etat = PQresultStatus(r);
    const bool ok = etat == PGRES_COMMAND_OK || etat == PGRES_TUPLES_OK;
    if (!ok)
        *erreur = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return ok;
}

QString LienServeur::valeur(const QString& sql, const QStringList& valeurs)
{
    PGresult* r = requeteParametree(c_, sql, valeurs);
    QString v;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        v = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return v;
}

void LienServeur::envoyer(const char* sql)
{
    PQclear(PQexec(c_, sql));
}

bool LienServeur::commencerEnvoi(const QString& copie)
{
    PGresult* r = PQexec(c_, copie.toUtf8().constData());
    const bool pret = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    return pret;
}

bool LienServeur::envoyerLigne(const std::vector<std::optional<QByteArrayView>>& champs)
{
    QByteArray ligne;
    for (std::size_t c = 0; c < champs.size(); ++c) {
        if (c)
            ligne += '\t';
        if (champs[c])
            ajouterChamp(ligne, *champs[c]);
        else
            ligne += "\\N";
    }
    ligne += '\n';
    return PQputCopyData(c_, ligne.constData(), int(ligne.size())) == 1;
}

bool LienServeur::finirEnvoi(const char* interruption, QString* erreur)
{
    PQputCopyEnd(c_, interruption);
    PGresult* r = PQgetResult(c_);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok && erreur)
        *erreur = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    viderResultats(c_);
    return ok;
}

bool LienServeur::commencerReception(const QString& copie)
{
    dernierRecu_ = 0;
    PGresult* r = PQexec(c_, copie.toUtf8().constData());
    const bool pret = PQresultStatus(r) == PGRES_COPY_OUT;
    PQclear(r);
    return pret;
}

bool LienServeur::recevoirLigne(QList<QByteArray>& champs)
{
    char* tampon = nullptr;
    dernierRecu_ = PQgetCopyData(c_, &tampon, 0);
    if (dernierRecu_ <= 0)
        return false;
    QByteArray ligne(tampon, dernierRecu_);
    PQfreemem(tampon);
    if (ligne.endsWith('\n'))
        ligne.chop(1);
    champs = lireChamps(ligne);
    return true;
}

bool LienServeur::finirReception()
{
    PGresult* r = PQgetResult(c_);
    const bool lu = dernierRecu_ == -1 && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    viderResultats(c_);
    return lu;
}

} // namespace calvora
