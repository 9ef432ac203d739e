/*
 * Holds the one Dialogues seam the program talks through, a silent one until another is installed,
 * and the shorthands that build a Message for it. Each shorthand passes its icon, title, text and
 * buttons to dialogues().afficher; only question reads the answer back.
 */
#include "common/Dialogues.h"

namespace calvora {

namespace {
// Until something is installed, nobody answers: boxes take their default and inputs are
// cancelled. The program installs the Qt seam before its first window.
class DialoguesMuets : public Dialogues {
public:
    Reponse afficher(const Message& m) override { return m.defaut; }
    std::optional<QString> saisir(const Saisie&) override { return std::nullopt; }
    QString choisirDossier(const QString&, const QString&) override { return {}; }
    QString choisirFichier(const QString&, const QString&, const QString&) override { return {}; }
    bool ouvrirAdresse(const QUrl&) override { return false; }
    bool lancerProgramme(const QString&, const QStringList&) override { return false; }
    void apercuAvantImpression(const QString&, const QString&, const QString&) override {}
};
DialoguesMuets g_muets;
Dialogues* g_courant = &g_muets;
} // namespace

Dialogues& dialogues() { return *g_courant; }

Dialogues* installerDialogues(Dialogues* d)
{
    Dialogues* avant = g_courant;
    // A null d restores the silent seam, so dialogues() always has something to dereference; the
    // caller gets back whichever seam was in force, to reinstall it later.
    g_courant = d ? d : &g_muets;
    return avant;
}

void information(const QString& texte, const QString& titre)
{
    dialogues().afficher({Icone::Information, titre, texte, Boutons::Ok, Reponse::Ok});
}

void critique(const QString& texte, const QString& titre)
{
    dialogues().afficher({Icone::Critique, titre, texte, Boutons::Ok, Reponse::Ok});
}

void exclamation(const QString& texte, const QString& titre)
{
    dialogues().afficher({Icone::Exclamation, titre, texte, Boutons::Ok, Reponse::Ok});
}

bool question(const QString& texte, Reponse defaut, Icone icone, const QString& titre)
{
    // True only on Oui: under the silent seam the default decides, so question(texte) is true and
    // question(texte, Reponse::Non) false.
    return dialogues().afficher({icone, titre, texte, Boutons::OuiNon, defaut}) == Reponse::Oui;
}

void questionOk(const QString& texte, const QString& titre)
{
    dialogues().afficher({Icone::Question, titre, texte, Boutons::Ok, Reponse::Ok});
}

void confierAuBureau(const QUrl& adresse)
{
    if (dialogues().ouvrirAdresse(adresse))
        return;
    // For a mailto address the box names its path (the mail address) and a mail program; any other
    // address is shown whole, with a web browser.
    const bool courriel = adresse.scheme() == QLatin1String("mailto");
    critique(QStringLiteral("Aucun programme n'a pu ouvrir %1.\n\nVérifiez qu'%2 est installé sur ce poste et "
                            "choisi comme programme par défaut.")
                 .arg(courriel ? adresse.path() : adresse.toString(),
                      courriel ? QStringLiteral("un logiciel de messagerie") : QStringLiteral("un navigateur internet")));
}

} // namespace calvora
