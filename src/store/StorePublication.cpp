// The queue of the visits to publish to the doctors' calendars on a calendar server,
// what the server holds of each, and the one workstation at a time that sends.
#include "store/StoreInterne.h"
#include "store/Verrou.h"

#include <QFileInfo>
#include <QSet>

namespace calvora {

Lu<std::vector<Store::VisiteAPublier>> Store::visitesAPublier(qint64 apres, int nombre)
{
    const int avant = echecs_;
    std::vector<VisiteAPublier> r;
    Requete q(*this, "SELECT Num, Jeton FROM APublier WHERE Num > ? ORDER BY Num LIMIT ?");
    q.lier(apres).lier(qint64(nombre));
    while (q.ligne())
        r.push_back({q.entier(0), q.texte(1)});
    return lu(avant, std::move(r));
}

Lu<qint64> Store::compterAPublier()
{
    const int avant = echecs_;
    Requete q(*this, "SELECT COUNT(*) FROM APublier");
    const qint64 n = q.ligne() ? q.entier(0) : 0;
    return lu(avant, n);
}

Lu<QString> Store::reglagePublie()
{
    const int avant = echecs_;
    Requete q(*this, "SELECT Reglage FROM PublicationEtat WHERE Num = 1");
    const QString r = q.ligne() ? q.texte(0) : QString();
    return lu(avant, r);
}

bool Store::fixerReglagePublie(const QString& reglage)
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
        // Every visit of the book, and every event the server holds (a visit gone since,
        // or one to move to another calendar).
        Requete livre(*this, "INSERT INTO APublier (Num, Jeton) SELECT Num, CAST(random() AS TEXT) FROM Visite "
                             "WHERE true ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton");
        Requete serveur(*this, "INSERT INTO APublier (Num, Jeton) SELECT Num, CAST(random() AS TEXT) FROM Publiee "
                               "WHERE true ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton");
        Requete oublier(*this, "DELETE FROM PublicationEtat");
        Requete noter(*this, "INSERT INTO PublicationEtat (Num, Reglage) VALUES (1, ?)");
        return livre.executer() && serveur.executer() && oublier.executer() && noter.lier(reglage).executer();
    });
}

Lu<std::optional<Store::EvenementPublie>> Store::evenementPublie(qint64 num)
{
    const int avant = echecs_;
    std::optional<EvenementPublie> r;
    Requete q(*this, "SELECT Ressource, ETag, Empreinte, Sequence FROM Publiee WHERE Num = ?");
    q.lier(num);
    if (q.ligne())
        r = EvenementPublie{q.texte(0), q.texte(1), q.texte(2), int(q.entier(3))};
    return lu(avant, r);
}

bool Store::noterPublication(qint64 num, const QString& jeton, const std::optional<EvenementPublie>& e)
{
    erreur_.clear();
    return transaction([&] {
        Requete oublier(*this, "DELETE FROM Publiee WHERE Num = ?");
        if (!oublier.lier(num).executer())
            return false;
        if (e) {
            Requete noter(*this,
                          "INSERT INTO Publiee (Num, Ressource, ETag, Empreinte, Sequence) VALUES (?, ?, ?, ?, ?)");
            if (!noter.lier(num).lier(e->ressource).lier(e->etag).lier(e->empreinte).lier(qint64(e->sequence)).executer())
                return false;
        }
        Requete retirer(*this, "DELETE FROM APublier WHERE Num = ? AND Jeton = ?");
        return retirer.lier(num).lier(jeton).executer();
    });
}

bool Store::adopterEvenements(const QString& agenda, const std::vector<EvenementTrouve>& trouves, int* remis)
{
    erreur_.clear();
    int n = 0;
    const auto mettreEnFile = [&](qint64 num) {
        Requete file(*this, "INSERT INTO APublier (Num, Jeton) VALUES (?, CAST(random() AS TEXT)) "
                            "ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton");
        return file.lier(num).executer();
    };
    return transaction([&] {
        // What the calendar lacks of what was noted as sent to it.
        QSet<QString> listes;
        for (const EvenementTrouve& t : trouves)
            listes.insert(t.ressource);
        std::vector<qint64> manquants;
        {
            Requete notes(*this, "SELECT Num, Ressource FROM Publiee WHERE substr(Ressource, 1, length(?1)) = ?1");
            notes.lier(agenda);
            while (notes.ligne())
                if (!listes.contains(notes.texte(1)))
                    manquants.push_back(notes.entier(0));
            if (notes.echec())
                return false;
        }
        for (const qint64 num : manquants) {
            Requete oublier(*this, "DELETE FROM Publiee WHERE Num = ?");
            if (!oublier.lier(num).executer() || !mettreEnFile(num))
                return false;
            // Put back, when its visit is still in the book.
            Requete visite(*this, "SELECT 1 FROM Visite WHERE Num = ?");
            if (visite.lier(num).ligne())
                ++n;
            else if (visite.echec())
                return false;
        }
        for (const EvenementTrouve& t : trouves) {
            Requete lu(*this, "SELECT Ressource, ETag FROM Publiee WHERE Num = ?");
            lu.lier(t.num);
            const bool note = lu.ligne();
            if (lu.echec())
                return false;
            if (note && (lu.texte(0) != t.ressource || lu.texte(1) == t.etag))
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
        if (remis)
            *remis = n;
        return true;
    });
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
