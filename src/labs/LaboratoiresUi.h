#pragma once
// The laboratories room of the main window: the list LstLabo, the card on the
// "Laboratoire" tab, adding, renaming, deleting and finding laboratories, the desktop
// hand-off of the card's addresses, and the yearly allowance label.
#include "store/Store.h"

#include <QObject>
#include <array>
#include <optional>

namespace calvora {

class FrmLabo;

class LaboratoiresUi : public QObject {
    Q_OBJECT
public:
    explicit LaboratoiresUi(FrmLabo& f);

    // Startup: every laboratory into LstLabo, CboLs, CboLh and its representative into
    // CboDs, CboDh.
    void chargerListes();

    void Choisir_Laboratoire();
    void Ajouter_Laboratoire();
    void Renommer_Laboratoire();
    void Supprimer_Laboratoire();
    void Recherche_Rapide();
    void Chercher_Par_Delegue();
    void Ecrire_Au_Laboratoire();
    void Ouvrir_Site_Laboratoire();
    void Fixer_Passages();

    // Runs the allowance query for the selected laboratory and doctor into LblPass.
    void lirePassage();
    // Writes the card's edits to its row (only what changed).
    void ecrireFiche();
    // The row the card shows, if any.
    const std::optional<LigneLabo>& fiche() const { return fiche_; }

    int IndexLaboSouris = -1;
    QString NomVMAvantSaisie;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void afficherFiche(const std::optional<LigneLabo>& l);
    void requeteFiche();
    void quitterBoite(QObject* o);
    void changerNomDelegue();
    void copierIdentifiant(int index);
    int insererLabo(const QString& nom);
    void retirerLabo(int position);

    static constexpr int kNombreBoites = 10;
    QString texteBoite(int i) const;

    FrmLabo& f_;
    std::optional<LigneLabo> fiche_;
    std::array<QString, kNombreBoites> affiche_;
    qint64 numPassage_ = -1;
};

} // namespace calvora
