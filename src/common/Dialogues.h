#pragma once
// The one seam through which the program asks a human anything: message boxes, input
// boxes, folder and file choosers, and the desktop "open" hand-off. The application
// installs the Qt implementation; tests install a scripted one that answers in order
// and records exactly what was shown.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace calvora {

enum class Icone { Aucune, Information, Question, Exclamation, Critique };

// A message box's buttons and its answer.
enum class Boutons { Ok, OuiNon };
enum class Reponse { Ok, Oui, Non };

struct Message {
    Icone icone = Icone::Aucune;
    QString titre;
    QString texte;
    Boutons boutons = Boutons::Ok;
    Reponse defaut = Reponse::Ok;
};

struct Saisie {
    QString invite;
    QString titre;
    QString defaut;
};

class Dialogues {
public:
    virtual ~Dialogues() = default;
    virtual Reponse afficher(const Message& m) = 0;
    // std::nullopt when the box is cancelled.
    virtual std::optional<QString> saisir(const Saisie& s) = 0;
    virtual QString choisirDossier(const QString& titre, const QString& depart) = 0;
    // A day chosen on a calendar, depart shown first; std::nullopt when the box is
    // cancelled (also what a seam that asks nobody answers).
    virtual std::optional<QDate> choisirDate(const QString& titre, const QString& invite, const QDate& depart)
    {
        (void)titre, (void)invite, (void)depart;
        return std::nullopt;
    }
    virtual QString choisirFichier(const QString& titre, const QString& depart, const QString& filtre) = 0;
    // Hands an address (mailto:, http...) to the desktop's default handler; false when
    // no program took it.
    virtual bool ouvrirAdresse(const QUrl& adresse) = 0;
    // Starts a program of the installation without waiting for it, with the arguments
    // given (never through a shell); false when it could not be started.
    virtual bool lancerProgramme(const QString& chemin, const QStringList& arguments = {}) = 0;
    // Shows a document (HTML kept to headings, paragraphs and tables) in a print
    // preview, A4, from which the user prints it or saves it as a PDF; saved, it is
    // offered as fichierPdf (the data folder, where the spreadsheet file is offered).
    virtual void apercuAvantImpression(const QString& titre, const QString& document, const QString& fichierPdf) = 0;
};

// The seam in force; never null once the program or a test has installed one.
Dialogues& dialogues();
// Installs d (not owned) and returns the previous one.
Dialogues* installerDialogues(Dialogues* d);

// The program's title, shown by every box that names no other.
inline const QString kTitreProgramme = QStringLiteral("Calvora");

// Shorthands in the four kinds the program uses.
void information(const QString& texte, const QString& titre = kTitreProgramme);
void critique(const QString& texte, const QString& titre = kTitreProgramme);
void exclamation(const QString& texte, const QString& titre = kTitreProgramme);
// A question with Yes and No buttons; true on Yes.
bool question(const QString& texte, Reponse defaut = Reponse::Oui, Icone icone = Icone::Question,
              const QString& titre = kTitreProgramme);
// Hands an address to the desktop and says so in French when no program took it (no
// web browser or mail program installed).
void confierAuBureau(const QUrl& adresse);
// A question-icon box with only an OK button (used for "which one?" prompts).
void questionOk(const QString& texte, const QString& titre = kTitreProgramme);

} // namespace calvora
