#pragma once
// Adding, renaming and deleting laboratories: the questions, the store's rows, then
// what changed, announced for the lists and pages to follow.
#include <QObject>
#include <QString>

namespace calvora {

class Contexte;
class Ecriture;

class AdministrationLabos : public QObject {
    Q_OBJECT
public:
    explicit AdministrationLabos(Contexte& c);

public slots:
    void Ajouter_Laboratoire();
    void Renommer_Laboratoire();
    void Supprimer_Laboratoire(qint64 num, const QString& nom);

signals:
    // Before a question: the card's pending edits are to be written.
    void ficheAEcrire();
    // Before the new name is asked: no laboratory is to stay chosen.
    void choixAOublier();
    // A laboratory added, once the lists show it: its card is to be filled in.
    void laboAjoute(qint64 num);

private:
    // A write refused because its row went meanwhile (or was renamed when its name
    // mattered), told; false when the write was done.
    bool signalerRefus(const Ecriture& e, const QString& nom);
    Contexte& c_;
};

// What the user reads when a write found its laboratory gone, or a new name taken.
QString messageLaboDisparu(const QString& nom);
QString messageNomPris(const QString& nom);

} // namespace calvora
