// The queue of the visits to publish to the doctors' calendars on a calendar server,
// what the server holds of each, and the one workstation at a time that sends.
#include "store/StoreInterne.h"
#include "store/Verrou.h"

#include <QFileInfo>
#include <QSet>
#include <limits>

namespace calvora {

namespace {
// Where the walk of the book stands: the second row of PublicationEtat,
// "<number>\t<from>\t<left>", the number below which the walk goes on (0 once it is
// over), the first day of the window (yyyyMMdd) and how many visits of the window it has
// yet to queue (counted once, when publication is set: a count of the book at each look
// would cost the window's thread). Kept in the store, so that whichever workstation sends
// goes on from where another stopped.
constexpr qint64 kLigneParcours = 2;
// Queued by the walk, not by a write: the writes go first.
const QString kJetonLivre = QStringLiteral("L");

struct Parcours {
    qint64 sous = 0;
    int depuis = 0; // yyyymmdd
    qint64 reste = 0;
    QString texte() const { return QStringLiteral("%1\t%2\t%3").arg(sous).arg(depuis).arg(reste); }
};

std::optional<Parcours> lireParcours(const QString& texte)
{
    const QStringList c = texte.split(QLatin1Char('\t'));
    bool ok1 = false, ok2 = false, ok3 = false;
    if (c.size() != 3)
        return std::nullopt;
    Parcours p{c[0].toLongLong(&ok1), c[1].toInt(&ok2), c[2].toLongLong(&ok3)};
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    return p;
}

int jourEnEntier(const QDate& d)
{
    return d.isValid() ? d.year() * 10000 + d.month() * 100 + d.day() : 0;
}

int jourEnEntier(const QString& an, const QString& mois, const QString& jour)
{
    return an.trimmed().toInt() * 10000 + mois.trimmed().toInt() * 100 + jour.trimmed().toInt();
}
} // namespace

Lu<std::vector<Store::VisiteAPublier>> Store::visitesAPublier(int nombre, const QSet<qint64>& exclues)
{
    const int avant = echecs_;
    std::vector<VisiteAPublier> r;
    // The queue holds the writes and one step of the walk at most: short, sorted at once.
    Requete q(*this, "SELECT Num, Jeton FROM APublier ORDER BY CASE WHEN substr(Jeton, 1, 1) = 'L' THEN 1 ELSE 0 END, "
                     "Num DESC LIMIT ?");
    q.lier(qint64(nombre) + exclues.size());
    while (q.ligne() && int(r.size()) < nombre)
        if (!exclues.contains(q.entier(0)))
            r.push_back({q.entier(0), q.texte(1)});
    return lu(avant, std::move(r));
}

Lu<qint64> Store::compterAPublier()
{
    const int avant = echecs_;
    Requete q(*this, "SELECT COUNT(*) FROM APublier");
    qint64 n = q.ligne() ? q.entier(0) : 0;
    Requete etat(*this, "SELECT Reglage FROM PublicationEtat WHERE Num = ?");
    if (etat.lier(kLigneParcours).ligne()) {
        if (const auto p = lireParcours(etat.texte(0)); p && p->sous > 0)
            n += p->reste;
    }
    return lu(avant, n);
}

Lu<QString> Store::reglagePublie()
{
    const int avant = echecs_;
    Requete q(*this, "SELECT Reglage FROM PublicationEtat WHERE Num = 1");
    const QString r = q.ligne() ? q.texte(0) : QString();
    return lu(avant, r);
}

bool Store::fixerReglagePublie(const QString& reglage, const QDate& depuis)
{
    erreur_.clear();
    return transaction([&] {
        Requete lu(*this, "SELECT Reglage FROM PublicationEtat WHERE Num = 1");
        const bool present = lu.ligne();
        if (lu.echec())
            return false;
        if (present && lu.texte(0) == reglage)
            return true;
        if (reglage.isEmpty()) {
            Requete arret(*this, "DELETE FROM PublicationEtat");
            Requete vider(*this, "DELETE FROM APublier");
            return arret.executer() && vider.executer();
        }
        // The book is walked from its newest visit; what waits already stays. The events
        // of visits gone since they were sent (not those purged with their year) are
        // queued now: no walk of the book meets them.
        // From above every number, a visit booked meanwhile included. Visite_An bounds the
        // count to the window's years, its days then weighed.
        Parcours parcours{std::numeric_limits<qint64>::max(), jourEnEntier(depuis), 0};
        Requete compte(*this, "SELECT COUNT(*) FROM Visite WHERE An >= ? AND CAST(An AS INTEGER) * 10000 + "
                              "CAST(Mois AS INTEGER) * 100 + CAST(Jour AS INTEGER) >= ?");
        compte.lier(QString::number(parcours.depuis / 10000)).lier(qint64(parcours.depuis));
        if (!compte.ligne())
            return false;
        parcours.reste = compte.entier(0);
        Requete partis(*this, "INSERT INTO APublier (Num, Jeton) SELECT Num, CAST(random() AS TEXT) FROM Publiee "
                              "WHERE Empreinte <> ? AND NOT EXISTS (SELECT 1 FROM Visite WHERE Visite.Num = Publiee.Num) "
                              "ON CONFLICT (Num) DO NOTHING");
        Requete oublier(*this, "DELETE FROM PublicationEtat");
        Requete noter(*this, "INSERT INTO PublicationEtat (Num, Reglage) VALUES (1, ?)");
        Requete ecrire(*this, "INSERT INTO PublicationEtat (Num, Reglage) VALUES (?, ?)");
        return partis.lier(kEvenementPurge).executer() && oublier.executer() && noter.lier(reglage).executer() &&
               ecrire.lier(kLigneParcours).lier(parcours.texte()).executer();
    });
}

int Store::prendreDuLivre(int nombre)
{
    erreur_.clear();
    int lus = 0;
    const bool ok = transaction([&] {
        Requete etat(*this, "SELECT Reglage FROM PublicationEtat WHERE Num = ?");
        const bool present = etat.lier(kLigneParcours).ligne();
        if (etat.echec())
            return false;
        auto p = present ? lireParcours(etat.texte(0)) : std::nullopt;
        if (!p || p->sous <= 0)
            return true;
        // The years before the window (most of an old book) are read on, up to a few
        // steps at once, rather than written down step by step: each write of the walk's
        // place is a durable commit.
        std::vector<qint64> dansLaFenetre;
        qint64 dernier = p->sous;
        bool fini = false;
        for (int pas = 0; pas < 8 && dansLaFenetre.empty() && !fini; ++pas) {
            Requete livre(*this, "SELECT Num, An, Mois, Jour FROM Visite WHERE Num < ? ORDER BY Num DESC LIMIT ?");
            livre.lier(dernier).lier(qint64(nombre));
            int ici = 0;
            while (livre.ligne()) {
                ++ici;
                dernier = livre.entier(0);
                if (jourEnEntier(livre.texte(1), livre.texte(2), livre.texte(3)) >= p->depuis)
                    dansLaFenetre.push_back(dernier);
            }
            if (livre.echec())
                return false;
            lus += ici;
            fini = ici < nombre;
        }
        for (const qint64 num : dansLaFenetre) {
            Requete file(*this, "INSERT INTO APublier (Num, Jeton) VALUES (?, ? || CAST(random() AS TEXT)) "
                                "ON CONFLICT (Num) DO NOTHING");
            if (!file.lier(num).lier(kJetonLivre).executer())
                return false;
        }
        p->sous = fini ? 0 : dernier;
        p->reste = p->sous == 0 ? 0 : std::max<qint64>(0, p->reste - qint64(dansLaFenetre.size()));
        Requete avancer(*this, "UPDATE PublicationEtat SET Reglage = ? WHERE Num = ?");
        return avancer.lier(p->texte()).lier(kLigneParcours).executer();
    });
    return ok ? lus : -1;
}

Lu<std::optional<Store::EvenementPublie>> Store::evenementPublie(qint64 num)
{
    const int avant = echecs_;
    std::optional<EvenementPublie> r;
    Requete q(*this, "SELECT Ressource, ETag, Empreinte, Sequence FROM Publiee WHERE Num = ?");
    q.lier(num);
    if (q.ligne())
        r = EvenementPublie{q.texte(0), q.texte(1), q.texte(2), int(q.entier(3)), q.texte(2) == kEvenementPurge};
    return lu(avant, r);
}

bool Store::noterPublications(const std::vector<NotePublication>& notes)
{
    erreur_.clear();
    return transaction([&] {
        for (const NotePublication& n : notes) {
            Requete oublier(*this, "DELETE FROM Publiee WHERE Num = ?");
            if (!oublier.lier(n.num).executer())
                return false;
            if (n.e) {
                Requete noter(*this, "INSERT INTO Publiee (Num, Ressource, ETag, Empreinte, Sequence) VALUES (?, ?, ?, ?, ?)");
                if (!noter.lier(n.num).lier(n.e->ressource).lier(n.e->etag).lier(n.e->empreinte).lier(qint64(n.e->sequence))
                         .executer())
                    return false;
            }
            Requete retirer(*this, "DELETE FROM APublier WHERE Num = ? AND Jeton = ?");
            if (!retirer.lier(n.num).lier(n.jeton).executer())
                return false;
        }
        return true;
    });
}

bool Store::mettreEnFile(qint64 num)
{
    Requete file(*this, "INSERT INTO APublier (Num, Jeton) VALUES (?, CAST(random() AS TEXT)) "
                    "ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton");
    return file.lier(num).executer();
}

bool Store::adopterEvenements(const std::vector<EvenementTrouve>& trouves, int* remis)
{
    erreur_.clear();
    int n = 0;
    const bool ok = transaction([&] {
        for (const EvenementTrouve& t : trouves) {
            Requete lu(*this, "SELECT Ressource, ETag, Empreinte FROM Publiee WHERE Num = ?");
            lu.lier(t.num);
            const bool note = lu.ligne();
            if (lu.echec())
                return false;
            if (note && (lu.texte(0) != t.ressource || lu.texte(1) == t.etag || lu.texte(2) == kEvenementPurge))
                continue;
            if (!note) {
                Requete noter(*this, "INSERT INTO Publiee (Num, Ressource, ETag, Empreinte, Sequence) "
                                     "VALUES (?, ?, ?, '', 0)");
                if (!noter.lier(t.num).lier(t.ressource).lier(t.etag).executer())
                    return false;
            } else {
                // Changed there: what it says is no longer known, so it is sent again.
                Requete oublier(*this, "UPDATE Publiee SET Empreinte = '' WHERE Num = ?");
                if (!oublier.lier(t.num).executer())
                    return false;
                ++n;
            }
            if (!mettreEnFile(t.num))
                return false;
        }
        return true;
    });
    if (ok && remis)
        *remis = n;
    return ok;
}

bool Store::reprendreManquants(const QString& agenda, const QSet<QString>& listes, const QDate& depuis, int* remis)
{
    erreur_.clear();
    int n = 0;
    const int premier = jourEnEntier(depuis);
    const bool ok = transaction([&] {
        // What the calendar lacks of what was noted as sent to it, for the visits of the
        // window still in the book (a visit gone waits in the queue already).
        std::vector<qint64> manquants;
        {
            Requete notes(*this, "SELECT Publiee.Num, Ressource, An, Mois, Jour FROM Publiee JOIN Visite ON Visite.Num = "
                                 "Publiee.Num WHERE substr(Ressource, 1, length(?1)) = ?1 AND Empreinte <> ?2");
            notes.lier(agenda).lier(kEvenementPurge);
            while (notes.ligne())
                if (!listes.contains(notes.texte(1)) &&
                    jourEnEntier(notes.texte(2), notes.texte(3), notes.texte(4)) >= premier)
                    manquants.push_back(notes.entier(0));
            if (notes.echec())
                return false;
        }
        for (const qint64 num : manquants) {
            Requete oublier(*this, "DELETE FROM Publiee WHERE Num = ?");
            if (!oublier.lier(num).executer() || !mettreEnFile(num))
                return false;
            ++n;
        }
        return true;
    });
    if (ok && remis)
        *remis = n;
    return ok;
}

namespace {
// The server's advisory lock of the publication turn: any number the practice's
// database uses for nothing else.
constexpr qint64 kVerrouPublication = 0x43616c76'00000001; // "Calv", 1
} // namespace

bool Store::prendrePublication()
{
    if (surServeur()) {
        // Taken and let go in pairs: a session's advisory locks stack.
        if (publicationServeur_)
            return true;
        Requete q(*this, QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1) THEN 1 ELSE 0 END").arg(kVerrouPublication).toUtf8().constData());
        if (!q.ligne())
            return true; // the server is away: the round says so, and takes nothing
        publicationServeur_ = q.entier(0) == 1;
        return publicationServeur_;
    }
    if (publication_)
        return true;
    return VerrouBase::prendre(QFileInfo(chemin_).absolutePath(), VerrouBase::Mode::Exclusif, &publication_, nullptr, 0,
                               kFichierVerrouPublication) != VerrouBase::Resultat::Occupe;
}

void Store::rendrePublication()
{
    publication_.reset();
    if (surServeur() && publicationServeur_) {
        publicationServeur_ = false;
        Requete q(*this, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kVerrouPublication).toUtf8().constData());
        (void)q.ligne();
    }
}

} // namespace calvora
