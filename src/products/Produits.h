#pragma once
// Texts of the presented products: the stored value, the entry list, the history lines
// and the medication catalogue. Pure.
#include "common/FichierTexte.h"
#include "store/Store.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace calvora {

inline const QString kFichierMedicaments = QStringLiteral("Medoc.txt");
inline const QString kFichierMedicamentsTmp = QStringLiteral("Medoc_tmp.txt");

// The stored value of a products list: each entry trimmed, blank ones skipped, each
// followed by a line feed.
QString valeurProduits(const QStringList& entrees);
// The list entries of a stored value: "  " + each line, the empty text after the last
// line feed included.
QStringList entreesProduits(const QString& valeur);

// The products as the history shows them: "A / B " for "A\nB\n".
QString produitsHistorique(const QString& valeur);

enum class FormeHistorique { Tout, Delegue, Labo, Medicament };
// The history lines of these rows, newest first.
QStringList lignesHistorique(const std::vector<LigneProduit>& lignes, FormeHistorique forme);

// The doctor's products history read from the store as it is shown, a screenful at a
// time: the lines of lignesHistorique(every row of the doctor, Tout), in its order. It
// is read from its top, and may also be read from its end upwards (the keyboard's
// End): the two parts hold whole days, and meet without a line missing or doubled.
class LecteurHistoriqueProduits {
public:
    explicit LecteurHistoriqueProduits(QString medecin);
    // The next lines: at least nombre unless the history ends.
    QStringList suivantes(Store& s, int nombre);
    // The lines just above those read from the end (the last ones, at the first call),
    // in the list's order: at least nombre unless none are left.
    QStringList precedentes(Store& s, int nombre);
    // The rows the history is made of, a line each.
    Lu<int> compter(Store& s) const;
    // The rows read so far, from either end.
    int lues() const { return lues_; }
    bool fini() const { return fini_; }

private:
    QString medecin_;
    // The oldest date read from the top, once the top is read.
    std::optional<QString> curseur_;
    // The newest date read from the end.
    std::optional<QString> bas_;
    int lues_ = 0;
    bool fini_ = false;
};

// The catalogue entries for the lines of Medoc.txt: "  " + the line in upper case.
QStringList entreesCatalogue(const QStringList& lignesFichier);
// One medication whatever its margin and letter case.
bool memeMedicament(const QString& a, const QString& b);
// The lines of Medoc.txt once a medication is removed: lines equal to it (upper case,
// not trimmed) go, the others are kept trimmed.
QStringList retirerDuCatalogue(const QStringList& lignesFichier, const QString& medicament);

// The catalogue file fichier changed by this workstation while others may change it too.
// vue (when given) is the file as this workstation last read it: *ailleurs says whether
// another one changed it since, and vue becomes the file as this change left it.
// A medication added at its end, unless the file holds it already (memeMedicament),
// read under the lock: false then, nothing written, and *deja set.
bool ajouterAuCatalogue(Store* base, const QString& fichier, const QString& medicament, QString* erreur,
                        EmpreinteFichier* vue = nullptr, bool* ailleurs = nullptr, bool* deja = nullptr);
// A medication's lines removed (retirerDuCatalogue), the file rewritten through
// temporaire; the lines as they were read in *lues. A file that cannot be read is not
// touched: false, *illisible set and *erreur the sentence saying so.
bool retirerDuFichierCatalogue(Store* base, const QString& fichier, const QString& temporaire,
                               const QString& medicament, QStringList* lues, QString* erreur, bool* illisible,
                               EmpreinteFichier* vue = nullptr, bool* ailleurs = nullptr);

// The two-space margin of the medication box: the text to show for a text just typed
// and where the caret goes; nothing when the text stays as it is.
struct Marge {
    QString texte;
    int curseur;
};
std::optional<Marge> margeMedicament(const QString& texte);

} // namespace calvora
