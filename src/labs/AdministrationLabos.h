#pragma once
// Adding, renaming and deleting laboratories: the questions, the store's rows, then
// what changed, announced for the lists and pages to follow.
#include <QObject>

namespace calvora {

class Contexte;

class AdministrationLabos : public QObject {
    Q_OBJECT
public:
    explicit AdministrationLabos(Contexte& c);

public slots:
    void Ajouter_Laboratoire();
    void Renommer_Laboratoire();
    void Supprimer_Laboratoire(const QString& nom);

signals:
    // Before a question: the card's pending edits are to be written.
    void ficheAEcrire();
    // Before the new name is asked: no laboratory is to stay chosen.
    void choixAOublier();
    // A laboratory added with its placeholder representative (as the lists show it).
    void laboAjoute(const QString& nom, const QString& delegue);
    void laboRenomme(const QString& ancien, const QString& nouveau);
    void laboSupprime(const QString& nom);

private:
    Contexte& c_;
};

} // namespace calvora
