#pragma once
#include "common/Dialogues.h"

class QWidget;

namespace calvora {

// The seam as the user sees it: Qt's message boxes, input dialog, choosers and
// QDesktopServices.
class DialoguesQt : public Dialogues {
public:
    Reponse afficher(const Message& m) override;
    std::optional<QString> saisir(const Saisie& s) override;
    QString choisirDossier(const QString& titre, const QString& depart) override;
    std::optional<QDate> choisirDate(const QString& titre, const QString& invite, const QDate& depart) override;
    QString choisirFichier(const QString& titre, const QString& depart, const QString& filtre) override;
    bool ouvrirAdresse(const QUrl& adresse) override;
    bool lancerProgramme(const QString& chemin, const QStringList& arguments = {}) override;
    void apercuAvantImpression(const QString& titre, const QString& document, const QString& fichierPdf) override;
};

} // namespace calvora
