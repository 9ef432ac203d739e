// The laboratories' cards: their reads, and the writes aimed at a card chosen on this
// workstation (refused when another workstation removed or renamed it meanwhile).
#include "store/StoreInterne.h"

namespace calvora {

namespace {
// The order here is the one lireLabo reads by position: Num at index 0, then fourteen text columns
// at 1 to 14 in the order of its champs array. Adding, removing or moving a column means changing
// both, or fields get each other's values.
constexpr const char* kColonnesLabo =
    "Num, Labo, Nom, Tel, TelP, Email, Adresse, CommuneVM, Url, Budget, Mdp, Laboratoire, Libre1, Libre2, Libre3";

// Maps each editable field to its fixed column name, so the SQL built in majChampLabo never
// carries input. A value outside the listed cases falls through the switch and gets "Nom".
const char* nomColonne(ChampLabo c)
{
    switch (c) {
    case ChampLabo::Nom: return "Nom";
    case ChampLabo::Tel: return "Tel";
    case ChampLabo::TelP: return "TelP";
    case ChampLabo::Email: return "Email";
    case ChampLabo::Adresse: return "Adresse";
    case ChampLabo::CommuneVM: return "CommuneVM";
    case ChampLabo::Url: return "Url";
    case ChampLabo::Budget: return "Budget";
    case ChampLabo::Mdp: return "Mdp";
    case ChampLabo::Laboratoire: return "Laboratoire";
    }
    return "Nom";
}

// Works on any query type offering entier and texte. It reads column 0 as the number and fills the
// fourteen text fields from columns 1 to 14, so the loop bound must equal the length of champs.
template <typename R>
LigneLabo lireLabo(const R& q)
{
    LigneLabo l;
    l.num = q.entier(0);
    QString* champs[] = {&l.labo, &l.nom, &l.tel, &l.telP, &l.email, &l.adresse, &l.communeVM,
                         &l.url, &l.budget, &l.mdp, &l.laboratoire, &l.libre1, &l.libre2, &l.libre3};
    for (int i = 0; i < 14; ++i)
        *champs[i] = q.texte(i + 1);
    return l;
}
} // namespace

// suite is pasted into the statement as SQL (WHERE, ORDER BY, LIMIT), so it must be a constant
// fragment. The values go through lier, bound in the order given to the ? placeholders, or to ?1
// when a fragment reuses one.
Lu<std::vector<LigneLabo>> Store::labosOu(const char* suite, std::initializer_list<QString> valeurs)
{
    const int avant = echecs_;
    std::vector<LigneLabo> r;
    Requete q(*this, (QByteArray("SELECT ") + kColonnesLabo + " FROM Labo " + suite).constData());
    for (const QString& v : valeurs)
        q.lier(v);
    while (q.ligne())
        r.push_back(lireLabo(q));
    return lu(avant, std::move(r));
}

Lu<std::vector<LigneLabo>> Store::labos()
{
    return labosOu("ORDER BY Num", {});
}

// Reads only Num, Labo and Nom. The other fields of each LigneLabo keep their defaults, so the
// rows are fit for name lists only.
Lu<std::vector<LigneLabo>> Store::nomsLabos()
{
    const int avant = echecs_;
    std::vector<LigneLabo> r;
    Requete q(*this, "SELECT Num, Labo, Nom FROM Labo ORDER BY Num");
    while (q.ligne()) {
        LigneLabo l;
        l.num = q.entier(0);
        l.labo = q.texte(1);
        l.nom = q.texte(2);
        r.push_back(std::move(l));
    }
    return lu(avant, std::move(r));
}

// The match is on the stored key LaboCle against fr_cle of the input. When several cards share a
// key, ORDER BY +Num with LIMIT 1 keeps the lowest number.
Lu<std::optional<LigneLabo>> Store::laboParNom(const QString& labo)
{
    return premiere(labosOu("WHERE LaboCle = fr_cle(?) ORDER BY +Num LIMIT 1", {labo}));
}

// Yields an empty optional when no card has this number. ecrireLabo uses that to report Disparue.
Lu<std::optional<LigneLabo>> Store::laboParNum(qint64 num)
{
    const int avant = echecs_;
    Requete q(*this, (QByteArray("SELECT ") + kColonnesLabo + " FROM Labo WHERE Num = ?").constData());
    q.lier(num);
    std::optional<LigneLabo> r;
    if (q.ligne())
        r = lireLabo(q);
    return lu(avant, std::move(r));
}

// Both branches end on the same trim and COLLATE NOCASE test. The key ranges of the file branch
// only narrow which rows reach it; the test decides the result.
Lu<std::vector<LigneLabo>> Store::labosParDelegue(const QString& nom)
{
    // Older stores may hold a name with surrounding blanks, which the lists show trimmed.
    if (surServeur())
        return labosOu("WHERE trim(Nom) = trim(?) COLLATE NOCASE ORDER BY Num", {nom});
    // On the file, through the representative's key: the keys of the trimmed name, or
    // of it followed by blanks, lie between it and it followed by "!" (the character
    // after the blank); those of a name led by blanks, between " " and "!".
    return labosOu("WHERE ((NomCle >= fr_cle(trim(?1)) AND NomCle < fr_cle(trim(?1)) || '!') OR "
                   "(NomCle >= ' ' AND NomCle < '!')) AND trim(Nom) = trim(?1) COLLATE NOCASE ORDER BY +Num",
                   {nom});
}

// One entry per card in Num order, as stored: not trimmed, and duplicates are kept.
Lu<QStringList> Store::nomsDelegues()
{
    const int avant = echecs_;
    QStringList r;
    Requete q(*this, "SELECT Nom FROM Labo ORDER BY Num");
    while (q.ligne())
        r << q.texte(0);
    return lu(avant, std::move(r));
}

// Returns the new card's number, or -1. *nomPris turns true only when a card with the same key
// exists, which lets the caller tell a taken name from another failure. The check and the insert
// run in one transaction.
qint64 Store::ajouterLabo(const QString& labo, bool* nomPris)
{
    qint64 num = -1;
    if (nomPris)
        *nomPris = false;
    const bool ok = transaction([&] {
        {
            const LecturesSurveillees lecture(*this);
            Requete deja(*this, "SELECT Num FROM Labo WHERE LaboCle = fr_cle(?) LIMIT 1");
            deja.lier(labo);
            const bool pris = deja.ligne();
            if (pris && nomPris)
                *nomPris = true;
            // A failed read of the check aborts the transaction rather than being taken as a free
            // name.
            if (pris || lecture.echec())
                return false;
        }
        Requete ins(*this, "INSERT INTO Labo (Labo, LaboCle) VALUES (?1, fr_cle(?1))");
        if (!ins.lier(labo).executer())
            return false;
        // The placeholder representative name needs the new number: card 42 gets "Nom_Labo_42".
        // That is why it is set by a second statement after the insert.
        num = dernierNum_;
        Requete maj(*this, "UPDATE Labo SET Nom = ?1, NomCle = fr_cle(?1) WHERE Num = ?2");
        return maj.lier(QStringLiteral("Nom_Labo_%1").arg(num)).lier(num).executer();
    });
    // After a rollback num may already hold a number, so success is judged by ok alone.
    return ok ? num : -1;
}

// Returns Faite when a row changed and Disparue when no card has this number (changements_ is 0).
// It returns Echec when the statement fails.
Ecriture Store::majChampLabo(qint64 num, ChampLabo champ, const QString& valeur)
{
    erreur_.clear();
    // The column name comes from the fixed list above, never from input.
    const QByteArray sql = QByteArray("UPDATE Labo SET ") + nomColonne(champ) + " = ? WHERE Num = ?";
    // The doctors' calendars show the representative's name and the telephones with each
    // visit: a change to them has the laboratory's visits published again, in the same
    // transaction, as the store's triggers do for a visit written.
    if (champ != ChampLabo::Nom && champ != ChampLabo::Tel && champ != ChampLabo::TelP) {
        Requete q(*this, sql.constData());
        if (!q.lier(valeur).lier(num).executer())
            return Ecriture::Etat::Echec;
        return changements_ > 0 ? Ecriture::Etat::Faite : Ecriture::Etat::Disparue;
    }
    Ecriture::Etat etat = Ecriture::Etat::Echec;
    transaction([&] {
        Requete q(*this, sql.constData());
        if (!q.lier(valeur).lier(num).executer())
            return false;
        // No card matched: nothing was written, so the transaction commits and reports Disparue.
        if (changements_ == 0) {
            etat = Ecriture::Etat::Disparue;
            return true;
        }
        // The visits are found by the laboratory's key, so its name is read inside the same
        // transaction as the update.
        Requete nom(*this, "SELECT Labo FROM Labo WHERE Num = ?");
        if (!nom.lier(num).ligne())
            return false;
        // Queues the visits only while publication is set, that is, while PublicationEtat has a
        // row. A visit already queued gets a new token, so a send finishing with the old token no
        // longer removes it in noterPublications, and the change is sent again.
        Requete file(*this, "INSERT INTO APublier (Num, Jeton) SELECT Num, CAST(random() AS TEXT) FROM Visite "
                            "WHERE LaboCle = fr_cle(?) AND EXISTS (SELECT 1 FROM PublicationEtat) "
                            "ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton");
        if (!file.lier(nom.texte(0)).executer())
            return false;
        etat = Ecriture::Etat::Faite;
        return true;
    });
    return etat;
}

// Reads the card inside the transaction, so the check and travail see the same state. A null nom
// skips the name check, as accorderPassages does. Any false return rolls back everything travail
// wrote, and etat tells why.
Ecriture Store::ecrireLabo(qint64 num, const QString& nom, const std::function<bool(const LigneLabo&)>& travail)
{
    erreur_.clear();
    Ecriture::Etat etat = Ecriture::Etat::Echec;
    transaction([&] {
        const auto lu = laboParNum(num);
        if (!lu.ok())
            return false;
        const std::optional<LigneLabo>& l = *lu;
        if (!l) {
            etat = Ecriture::Etat::Disparue;
            return false;
        }
        // Both names are trimmed before plier, so "Alpha " and "Alpha" pass as one.
        if (!nom.isNull() && plier(l->labo.trimmed()) != plier(nom.trimmed())) {
            etat = Ecriture::Etat::Renommee;
            return false;
        }
        if (!travail(*l))
            return false;
        etat = Ecriture::Etat::Faite;
        return true;
    });
    return etat;
}

// Refuses a new name held by another card, runs copieAvant on the file store only, then renames
// the card. Its visits and allowances follow it.
Ecriture Store::renommerLabo(qint64 num, const QString& ancien, const QString& nouveau,
                             const std::function<bool()>& copieAvant)
{
    bool pris = false;
    const Ecriture e = ecrireLabo(num, ancien, [&](const LigneLabo& l) {
        const LecturesSurveillees lecture(*this);
        Requete autre(*this, "SELECT Num FROM Labo WHERE LaboCle = fr_cle(?1) AND Num <> ?2 LIMIT 1");
        autre.lier(nouveau).lier(num);
        pris = autre.ligne();
        if (pris || lecture.echec() || (copieAvant && !surServeur() && !copieAvant()))
            return false;
        Requete labo(*this, "UPDATE Labo SET Labo = ?1, LaboCle = fr_cle(?1) WHERE Num = ?2");
        if (!labo.lier(nouveau).lier(num).executer())
            return false;
        // Visits and allowances know their laboratory by its name: they follow it.
        for (const char* sql : {"UPDATE Visite SET Labo = ?1, LaboCle = fr_cle(?1) WHERE LaboCle = fr_cle(?2)",
                                "UPDATE Passage SET Labo = ?1, LaboCle = fr_cle(?1) WHERE LaboCle = fr_cle(?2)"}) {
            Requete q(*this, sql);
            // l.labo is the old name as read in the transaction; the rows are matched by its key.
            if (!q.lier(nouveau).lier(l.labo).executer())
                return false;
        }
        return true;
    });
    // A taken name makes travail return false, so e is Echec. pris turns that into NomPris for the
    // caller.
    return pris ? Ecriture::Etat::NomPris : e;
}

// Removes the card, then every visit and allowance under its key. On the file store, copieAvant
// runs first and its failure stops everything before any delete.
Ecriture Store::supprimerLabo(qint64 num, const QString& labo, const std::function<bool()>& copieAvant)
{
    return ecrireLabo(num, labo, [&](const LigneLabo& l) {
        if (copieAvant && !surServeur() && !copieAvant())
            return false;
        Requete q(*this, "DELETE FROM Labo WHERE Num = ?");
        if (!q.lier(num).executer())
            return false;
        for (const char* sql : {"DELETE FROM Visite WHERE LaboCle = fr_cle(?)", "DELETE FROM Passage WHERE LaboCle = fr_cle(?)"}) {
            Requete r(*this, sql);
            if (!r.lier(l.labo).executer())
                return false;
        }
        return true;
    });
}

} // namespace calvora
