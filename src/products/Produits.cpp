#include "products/Produits.h"

#include "common/ParJours.h"

#include "agenda/Dates.h"
#include "common/FichierTexte.h"
#include "common/Tri.h"

#include <array>

namespace calvora {

QString valeurProduits(const QStringList& entrees)
{
    QString v;
    for (const QString& e : entrees) {
        const QString t = e.trimmed();
        if (!t.isEmpty())
            v += t + QLatin1Char('\n');
    }
    return v;
}

QStringList entreesProduits(const QString& valeur)
{
    QStringList r;
    for (const QString& l : valeur.split(QLatin1Char('\n')))
        r << QStringLiteral("  ") + l;
    return r;
}

QString produitsHistorique(const QString& valeur)
{
    QString joint;
    for (const QString& l : valeur.split(QLatin1Char('\n')))
        joint += l + QStringLiteral(" / ");
    return joint.size() < 5 ? QString() : joint.left(joint.size() - 5);
}

QStringList lignesHistorique(const std::vector<LigneProduit>& lignes, FormeHistorique forme)
{
    QStringList brouillon;
    for (const LigneProduit& p : lignes) {
        const QString d = Date_Vers_AMJ(texteJour(p.date));
        const QString prod = produitsHistorique(p.produit);
        switch (forme) {
        case FormeHistorique::Tout:
            brouillon << d + "  " + p.labo + "  [" + p.delegue + "]   " + prod;
            break;
        case FormeHistorique::Delegue:
            brouillon << d + "  [" + p.labo + "]   " + prod;
            break;
        case FormeHistorique::Labo:
            brouillon << d + "  [" + p.delegue + "]   " + prod;
            break;
        case FormeHistorique::Medicament:
            brouillon << d + "    [" + p.delegue + "]     " + p.labo;
            break;
        }
    }
    const QStringList tries = trier(brouillon);
    QStringList r;
    for (auto it = tries.crbegin(); it != tries.crend(); ++it)
        r << QStringLiteral("  ") + Date_Vers_JMA(it->left(10)) + it->mid(10);
    return r;
}

LecteurHistoriqueProduits::LecteurHistoriqueProduits(QString medecin) : medecin_(std::move(medecin)) {}

QStringList LecteurHistoriqueProduits::suivantes(Store& s, int nombre)
{
    QStringList r;
    QStringList dates;
    while (!fini_ && r.size() < nombre) {
        const auto lu = s.produitsMedecinAvant(medecin_, curseur_.value_or(QString()), nombre, &dates);
        // The history is not over: the lines read so far are given, and the caller's
        // Lectures says the failure.
        if (!lu.ok())
            break;
        const auto& lot = *lu;
        fini_ = int(lot.size()) < nombre;
        // Day by day, each in the order the whole list gives it: its rows in stored order.
        // The days read from the end are reached: the history is read whole.
        const auto lue = [&](const QString& d) { return bas_ && d <= *bas_; };
        if (!parJours(lot.size(), dates, lue, [&](std::size_t i, std::size_t j) {
                const std::vector<LigneProduit> jour(std::make_reverse_iterator(lot.begin() + std::ptrdiff_t(j)),
                                                     std::make_reverse_iterator(lot.begin() + std::ptrdiff_t(i)));
                r << lignesHistorique(jour, FormeHistorique::Tout);
                lues_ += int(j - i);
                curseur_ = dates[qsizetype(i)];
            }))
            fini_ = true;
        // Rows without a date come last, all at once.
        fini_ = fini_ || (curseur_ && curseur_->isEmpty());
    }
    return r;
}

QStringList LecteurHistoriqueProduits::precedentes(Store& s, int nombre)
{
    // Oldest day first: each day's lines go above those of the days before it.
    std::vector<QStringList> jours;
    qsizetype n = 0;
    QStringList dates;
    while (!fini_ && n < nombre) {
        const auto lu = s.produitsMedecinApres(medecin_, bas_, nombre, &dates);
        if (!lu.ok())
            break;
        const auto& lot = *lu;
        fini_ = int(lot.size()) < nombre;
        // The days read from the top are reached.
        const auto lue = [&](const QString& d) { return curseur_ && d >= *curseur_; };
        if (!parJours(lot.size(), dates, lue, [&](std::size_t i, std::size_t j) {
                jours.push_back(lignesHistorique(std::vector<LigneProduit>(lot.begin() + std::ptrdiff_t(i),
                                                                           lot.begin() + std::ptrdiff_t(j)),
                                                 FormeHistorique::Tout));
                n += jours.back().size();
                lues_ += int(j - i);
                bas_ = dates[qsizetype(i)];
            }))
            fini_ = true;
    }
    return duDernierAuPremier(jours);
}

Lu<int> LecteurHistoriqueProduits::compter(Store& s) const
{
    return s.compterProduitsMedecin(medecin_);
}

namespace {
// s in capitals, as toUpper() makes them. A line whose characters are all Latin-1 with a
// one-letter capital (nearly every medication name) takes them from a table, several
// times faster than toUpper(), which a catalogue of tens of thousands of lines feels.
QString majuscules(const QString& s, QLatin1StringView devant = {})
{
    // Each Latin-1 character's capital when it is a single character (ÿ's lies outside
    // Latin-1); 0 when it is not (ß becomes two letters).
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const QString m = QString(QChar(i)).toUpper();
            t[i] = m.size() == 1 ? m[0].unicode() : 0;
        }
        return t;
    }();
    // Written with what goes before it in one allocation (a catalogue's entries).
    QString r(devant.size() + s.size(), Qt::Uninitialized);
    QChar* d = r.data();
    for (const char c : devant)
        *d++ = QLatin1Char(c);
    for (const QChar c : s) {
        const char16_t m = c.unicode() <= 0xFF ? table[c.unicode()] : 0;
        if (m == 0)
            return devant + s.toUpper();
        *d++ = QChar(m);
    }
    return r;
}
} // namespace

QStringList entreesCatalogue(const QStringList& lignesFichier)
{
    QStringList r;
    r.reserve(lignesFichier.size());
    for (const QString& l : lignesFichier)
        r << majuscules(l, QLatin1StringView("  "));
    return r;
}

bool memeMedicament(const QString& a, const QString& b)
{
    return a.trimmed().toUpper() == b.trimmed().toUpper();
}

QStringList retirerDuCatalogue(const QStringList& lignesFichier, const QString& medicament)
{
    const QString cible = medicament.trimmed().toUpper();
    QStringList r;
    for (const QString& l : lignesFichier)
        if (majuscules(l) != cible)
            r << l.trimmed();
    return r;
}

namespace {
// The change run under the practice's lock, what the workstation saw of the file
// compared and brought up to date under it too.
bool changerCatalogue(Store* base, const QString& fichier, const std::function<bool()>& changer, QString* erreur,
                      EmpreinteFichier* vue, bool* ailleurs)
{
    return modifierEnCommun(
        base,
        [&] {
            if (ailleurs)
                *ailleurs = vue && empreinte(fichier) != *vue;
            if (!changer())
                return false;
            if (vue)
                *vue = empreinte(fichier);
            return true;
        },
        erreur);
}
} // namespace

bool ajouterAuCatalogue(Store* base, const QString& fichier, const QString& medicament, QString* erreur,
                        EmpreinteFichier* vue, bool* ailleurs, bool* deja)
{
    if (deja)
        *deja = false;
    return changerCatalogue(
        base, fichier,
        [&] {
            // The file as it is under the lock, not the list this workstation read: two
            // workstations adding one medication at the same moment write it once.
            const auto lues = lireLignesSiPresent(fichier);
            if (!lues.ok()) {
                if (erreur)
                    *erreur = lues.erreur();
                return false;
            }
            for (const QString& l : *lues)
                if (memeMedicament(l, medicament)) {
                    if (deja)
                        *deja = true;
                    return false;
                }
            return ajouterLigne(fichier, medicament, erreur);
        },
        erreur, vue, ailleurs);
}

bool retirerDuFichierCatalogue(Store* base, const QString& fichier, const QString& temporaire,
                               const QString& medicament, QStringList* lues, QString* erreur, bool* illisible,
                               EmpreinteFichier* vue, bool* ailleurs)
{
    // Read under the lock too: what another workstation added a moment before is kept.
    // A file that cannot be read is left as it is: rewritten from nothing, it would
    // lose the whole catalogue of every workstation.
    return changerCatalogue(
        base, fichier,
        [&] {
            auto lu = lireLignes(fichier);
            if (!lu.ok()) {
                if (erreur)
                    *erreur = lu.erreur();
                if (illisible)
                    *illisible = true;
                return false;
            }
            *lues = std::move(*lu);
            return remplacerParTemporaire(fichier, temporaire, retirerDuCatalogue(*lues, medicament), erreur);
        },
        erreur, vue, ailleurs);
}

std::optional<Marge> margeMedicament(const QString& texte)
{
    if (texte.size() >= 3)
        return std::nullopt;
    const QString t = texte.trimmed();
    const QString nouveau = QStringLiteral("  ") + t;
    if (nouveau == texte)
        return std::nullopt;
    return Marge{nouveau, int(std::min<qsizetype>(3, nouveau.size()))};
}

} // namespace calvora
