/*
 * Lets the user set up online calendar publication, and keeps that publication in step with the
 * shared settings file. FrmAgendaEnLigne collects the server address, the account and password,
 * the first date to publish, and either one calendar for all doctors or one per doctor. It can ask
 * the server for its calendars and offer them as completions, and it checks everything before
 * accepting. AgendaEnLigne owns the PublicationAgenda. It rereads the settings file whenever its
 * fingerprint changes, writes the file under the shared lock when the dialog is accepted, and
 * keeps the password in the vault under the key account@host.
 */
#include "agenda/AgendaEnLigne.h"

#include "pages/Contexte.h"
#include "common/Dialogues.h"
#include "common/Horloge.h"
#include "pages/ListesUi.h"

#include <QCompleter>
#include <QGuiApplication>
#include <QScreen>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace calvora {

// ---------------------------------------------------------------- The dialog

namespace {
// At most this many server calendars are named on the result line; the rest are counted. For
// example, 45 calendars found gives 30 names followed by "et 15 autres".
constexpr qsizetype kAgendasNommes = 30;

// The table's calendar cells edited with the server's calendars offered as one types.
class EditeurAvecCompletion : public QStyledItemDelegate {
public:
    EditeurAvecCompletion(QAbstractItemModel* noms, QObject* parent) : QStyledItemDelegate(parent), noms_(noms) {}
    // Keeps the base delegate's editor. When that editor is a line edit, it gets a
    // case-insensitive completer parented to it, so the completer goes away with the editor.
    // Because every completer reads the same model, names found by a search appear in editors
    // opened after it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editeur = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* ligne = qobject_cast<QLineEdit*>(editeur)) {
            auto* completer = new QCompleter(noms_, ligne);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            ligne->setCompleter(completer);
        }
        return editeur;
    }

private:
    // Not owned by the delegate: it only hands the model to each completer.
    QAbstractItemModel* noms_;
};
} // namespace

// parDefaut_ is the default window start for today. It is what the date field shows when no date
// was saved, and reglage() compares against it to decide whether a date was really chosen.
FrmAgendaEnLigne::FrmAgendaEnLigne(const ReglageAgenda& r, const QString& motDePasse, const QStringList& medecins,
                                   const QString& etat, QWidget* parent)
    : QDialog(parent), parDefaut_(ReglageAgenda{}.debutFenetre(aujourdhui()))
{
    setObjectName(QStringLiteral("FrmAgendaEnLigne"));
    setWindowTitle(QStringLiteral("Agenda en ligne"));
    auto* racine = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(
        "Les rendez-vous sont publiés dans l'agenda que chaque médecin consulte déjà (Nextcloud, Radicale ou tout "
        "serveur CalDAV), et tenus à jour à chaque réservation, déplacement ou suppression, depuis tous les postes."));
    intro->setWordWrap(true);
    racine->addWidget(intro);

    auto* compte = new QGroupBox(QStringLiteral("Serveur d'agenda"));
    auto* formulaire = new QFormLayout(compte);
    serveur_ = nomme(new QLineEdit(r.serveur), "txtServeur");
    serveur_->setPlaceholderText(QStringLiteral("https://nuage.exemple.fr/remote.php/dav/calendars/cabinet/"));
    formulaire->addRow(QStringLiteral("Adresse :"), serveur_);
    compte_ = nomme(new QLineEdit(r.compte), "txtCompte");
    formulaire->addRow(QStringLiteral("Compte :"), compte_);
    motDePasse_ = nomme(new QLineEdit(motDePasse), "txtMotDePasse");
    motDePasse_->setEchoMode(QLineEdit::Password);
    formulaire->addRow(QStringLiteral("Mot de passe :"), motDePasse_);
    enClair_ = nomme(new QLabel(QStringLiteral(
                         "Attention : avec une adresse en http://, le compte et son mot de passe passent en clair sur "
                         "le réseau, lisibles par quiconque l'écoute (le Wi-Fi du cabinet, le réseau de l'hébergeur). "
                         "Utilisez l'adresse en https:// que donne le serveur.")),
                     "lblEnClair");
    enClair_->setWordWrap(true);
    enClair_->setStyleSheet(QStringLiteral("color: #a00000"));
    formulaire->addRow(enClair_);
    auto* garde = new QLabel(QStringLiteral(
        "Le mot de passe reste sur ce poste, dans le trousseau de l'utilisateur (ou, sans trousseau, dans un fichier "
        "de son dossier personnel que lui seul peut lire) ; chaque utilisateur le saisit une fois."));
    garde->setWordWrap(true);
    formulaire->addRow(garde);
    racine->addWidget(compte);

    // The window of dates: a practice's whole past would take hours to send and fill the
    // doctors' phones.
    auto* fenetre = new QHBoxLayout;
    fenetre->addWidget(new QLabel(QStringLiteral("Publier les rendez-vous à partir du :")));
    // A saved date is shown as is; an invalid one falls back to the default for today.
    depuis_ = nomme(new QDateEdit(r.depuis.isValid() ? r.depuis : parDefaut_), "dtpDepuis");
    depuis_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    depuis_->setCalendarPopup(true);
    fenetre->addWidget(depuis_);
    fenetre->addStretch(1);
    racine->addLayout(fenetre);
    auto* fenetreAide = new QLabel(QStringLiteral(
        "Et tous les rendez-vous à venir. Par défaut, le 1er janvier de l'année dernière, qui avance avec les années ; "
        "les rendez-vous plus anciens ne sont ni envoyés ni effacés des agendas."));
    fenetreAide->setWordWrap(true);
    racine->addWidget(fenetreAide);

    auto* agendas = new QGroupBox(QStringLiteral("Agendas"));
    auto* disposition = new QVBoxLayout(agendas);
    unSeul_ = nomme(new QRadioButton(QStringLiteral("Un seul agenda pour tous les médecins (le médecin nommé dans "
                                                    "chaque rendez-vous)")),
                    "optUnSeul");
    disposition->addWidget(unSeul_);
    commun_ = nomme(new QLineEdit(r.agendaCommun), "txtAgendaCommun");
    commun_->setPlaceholderText(QStringLiteral("nom de l'agenda dans le dossier du serveur, ou son adresse complète"));
    disposition->addWidget(commun_);
    parMedecin_ = nomme(new QRadioButton(QStringLiteral("Un agenda par médecin")), "optParMedecin");
    disposition->addWidget(parMedecin_);
    agendas_ = nomme(new QTableWidget(0, 2), "tblAgendas");
    agendas_->setHorizontalHeaderLabels({QStringLiteral("Médecin"), QStringLiteral("Agenda (nom ou adresse)")});
    agendas_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    agendas_->horizontalHeader()->setStretchLastSection(true);
    agendas_->verticalHeader()->hide();
    // Starts from the listed doctors and gains any saved doctor whose calendar is not blank and
    // whose trimmed, folded name matches none of them.
    QStringList noms = medecins;
    // A doctor given a calendar earlier and no longer listed keeps it, shown.
    for (const auto& [m, a] : r.agendas)
        if (!a.trimmed().isEmpty() && std::none_of(noms.begin(), noms.end(), [&](const QString& n) {
                return plier(n.trimmed()) == plier(m.trimmed());
            }))
            noms << m;
    // One row per name: the name in column 0 and its saved calendar in column 1. When several
    // saved entries fold to the same name, the last one wins because the inner loop never stops
    // early. A doctor with no saved calendar gets an empty cell.
    for (const QString& m : noms) {
        const int l = agendas_->rowCount();
        agendas_->insertRow(l);
        auto* nom = new QTableWidgetItem(m.trimmed());
        // Read-only because reglage() takes this text as the doctor's name in each saved entry.
        nom->setFlags(nom->flags() & ~Qt::ItemIsEditable);
        agendas_->setItem(l, 0, nom);
        QString agenda;
        for (const auto& [medecin, a] : r.agendas)
            if (plier(medecin.trimmed()) == plier(m.trimmed()))
                agenda = a;
        agendas_->setItem(l, 1, new QTableWidgetItem(agenda));
    }
    // Three doctors at least, and room for the lines below it on a 800×600 screen.
    agendas_->setMinimumHeight(96);
    disposition->addWidget(agendas_, 1);
    auto* aide = new QLabel(QStringLiteral(
        "Un agenda se donne par son nom dans le dossier du serveur (par exemple « dupont ») ou par son adresse "
        "complète. Un médecin sans agenda n'est pas publié."));
    aide->setWordWrap(true);
    disposition->addWidget(aide);
    // The calendars the account has on the server, asked for on demand (the password
    // typed above): offered as the names are typed, here and in the table.
    auto* chercher = new QHBoxLayout;
    chercher_ = nomme(new QPushButton(QStringLiteral("Chercher les agendas du serveur")), "cmdChercherAgendas");
    chercher->addWidget(chercher_);
    chercher->addStretch(1);
    disposition->addLayout(chercher);
    trouves_ = nomme(new QLabel, "lblAgendasTrouves");
    trouves_->setWordWrap(true);
    trouves_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    trouves_->hide();
    disposition->addWidget(trouves_);
    // Empty until a search succeeds. The common-calendar field and the table's calendar column
    // share it, so one search feeds both.
    nomsTrouves_ = new QStringListModel(this);
    auto* completer = new QCompleter(nomsTrouves_, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    commun_->setCompleter(completer);
    agendas_->setItemDelegateForColumn(1, new EditeurAvecCompletion(nomsTrouves_, agendas_));
    // Used only by chercherAgendas.
    reseau_ = new QNetworkAccessManager(this);
    connect(chercher_, &QPushButton::clicked, this, &FrmAgendaEnLigne::chercherAgendas);
    racine->addWidget(agendas, 1);

    if (!etat.isEmpty()) {
        auto* ligne = nomme(new QLabel(etat), "lblEtat");
        ligne->setWordWrap(true);
        racine->addWidget(ligne);
    }
    auto* boutons = new QDialogButtonBox;
    auto* ok = nomme(boutons->addButton(QStringLiteral("Enregistrer"), QDialogButtonBox::AcceptRole), "cmdEnregistrer");
    nomme(boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole), "cmdAnnuler");
    // Only the save button is wired, and it goes to enregistrer rather than accept, so the dialog
    // closes only after the checks pass.
    connect(ok, &QPushButton::clicked, this, &FrmAgendaEnLigne::enregistrer);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    racine->addWidget(boutons);

    // The plain-http warning depends on all three fields, so it is recomputed whenever any of them
    // changes.
    connect(serveur_, &QLineEdit::textChanged, this, &FrmAgendaEnLigne::suivreSecurite);
    connect(compte_, &QLineEdit::textChanged, this, &FrmAgendaEnLigne::suivreSecurite);
    connect(motDePasse_, &QLineEdit::textChanged, this, &FrmAgendaEnLigne::suivreSecurite);
    suivreSecurite();
    (r.unSeul ? unSeul_ : parMedecin_)->setChecked(true);
    connect(unSeul_, &QRadioButton::toggled, this, &FrmAgendaEnLigne::suivreMode);
    suivreMode();
    // Room for the wrapped lines, the table's first doctors and the server's calendars
    // once shown (a layout does not measure wrapped lines at the width they get), within
    // the screen.
    QSize taille(680, 680);
    // Uses the parent's screen, or the primary screen without a parent, and keeps a 20×40 margin.
    // For example, 1024×600 available gives 680×560.
    if (const QScreen* ecran = parent ? parent->screen() : QGuiApplication::primaryScreen())
        taille = taille.boundedTo(ecran->availableGeometry().size() - QSize(20, 40));
    resize(taille);
}

// The button stays disabled until the callback runs, so only one search is in flight. The account
// is trimmed here; the address is passed as typed. On failure the result line shows the error and
// the completion list is left as it was. On success every name goes into the completion model, and
// the line names up to kAgendasNommes of them, with their titles cut to 60 characters.
void FrmAgendaEnLigne::chercherAgendas()
{
    chercher_->setEnabled(false);
    trouves_->setText(QStringLiteral("Recherche des agendas sur le serveur…"));
    trouves_->show();
    calvora::chercherAgendas(*reseau_, serveur_->text(), compte_->text().trimmed(), motDePasse_->text(), this,
                             [this](Lu<std::vector<AgendaDuServeur>> agendas) {
        chercher_->setEnabled(true);
        if (!agendas.ok()) {
            trouves_->setText(agendas.erreur());
            return;
        }
        QStringList noms, textes;
        for (const AgendaDuServeur& a : *agendas) {
            noms << a.nom;
            // The line names the first ones; all are offered as one types.
            if (textes.size() < kAgendasNommes)
                textes << (a.titre.isEmpty() ? a.nom : QStringLiteral("%1 (%2)").arg(a.nom, a.titre.left(60)));
        }
        // Reached only past the cap: for 31 calendars the 31st is counted as "et 1 autres".
        if (noms.size() > textes.size())
            textes << QStringLiteral("et %1 autres").arg(noms.size() - textes.size());
        nomsTrouves_->setStringList(noms);
        trouves_->setText(noms.isEmpty()
                              ? QStringLiteral("Le compte n'a aucun agenda dans ce dossier du serveur : créez-les sur le "
                                               "serveur, ou vérifiez l'adresse du dossier.")
                              : QStringLiteral("Agendas du serveur : %1.").arg(textes.join(QStringLiteral(", "))));
    });
}

void FrmAgendaEnLigne::suivreSecurite()
{
    const bool http = serveur_->text().trimmed().startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    enClair_->setVisible(http && (!compte_->text().trimmed().isEmpty() || !motDePasse_->text().isEmpty()));
}

// Only the chosen mode's field is enabled. The other keeps its text, and reglage() still saves it.
void FrmAgendaEnLigne::suivreMode()
{
    commun_->setEnabled(unSeul_->isChecked());
    agendas_->setEnabled(!unSeul_->isChecked());
}

// Builds the settings from the widgets with names and addresses trimmed. The date is stored only
// when it differs from the default, so an untouched date stays invalid and the default keeps
// moving with the years. Table rows with a blank calendar are dropped.
ReglageAgenda FrmAgendaEnLigne::reglage() const
{
    ReglageAgenda r;
    r.serveur = serveur_->text().trimmed();
    r.compte = compte_->text().trimmed();
    r.unSeul = unSeul_->isChecked();
    r.agendaCommun = commun_->text().trimmed();
    // The default moves on with the years; a day chosen stays.
    if (depuis_->date() != parDefaut_)
        r.depuis = depuis_->date();
    for (int l = 0; l < agendas_->rowCount(); ++l) {
        const QString agenda = agendas_->item(l, 1) ? agendas_->item(l, 1)->text().trimmed() : QString();
        if (!agenda.isEmpty())
            r.agendas.emplace_back(agendas_->item(l, 0)->text(), agenda);
    }
    return r;
}

QString FrmAgendaEnLigne::motDePasse() const
{
    return motDePasse_->text();
}

// Checks run in this order: the address, each calendar given, whether at least one calendar is
// active, and the settings text's encoding. The first failure shows a message and keeps the dialog
// open. An empty address skips every check except the encoding one, so saving without an address
// is allowed.
void FrmAgendaEnLigne::enregistrer()
{
    const ReglageAgenda r = reglage();
    // An empty address stops the publication; any other must be one.
    if (!r.serveur.isEmpty()) {
        if (const QString faute = verifierAdresseAgenda(r.serveur); !faute.isEmpty()) {
            exclamation(faute);
            serveur_->setFocus();
            return;
        }
        QStringList sans;
        // Each calendar is checked through a copy of the settings in single-calendar mode with
        // that calendar as the common one. It is rejected when agendaDe gives no valid result.
        // Blank calendars are not checked, and every rejected one is collected although only the
        // first is named.
        const auto verifier = [&](const QString& medecin, const QString& agenda) {
            ReglageAgenda seul = r;
            seul.unSeul = true;
            seul.agendaCommun = agenda;
            if (!agenda.isEmpty() && !seul.agendaDe(medecin).isValid())
                sans << agenda;
        };
        if (r.unSeul)
            verifier(QString(), r.agendaCommun);
        else
            for (const auto& [m, a] : r.agendas)
                verifier(m, a);
        if (!sans.isEmpty()) {
            exclamation(QStringLiteral("L'agenda « %1 » n'est ni un nom ni une adresse d'agenda : donnez son nom dans "
                                       "le dossier du serveur, ou son adresse complète (https://…).")
                            .arg(sans.front()));
            return;
        }
        if (!r.actif()) {
            exclamation(r.unSeul ? QStringLiteral("Donnez l'agenda où publier les rendez-vous.")
                                 : QStringLiteral("Donnez l'agenda d'au moins un médecin."));
            return;
        }
    }
    // The settings file must hold every character in Windows-1252, so the lines are built and
    // tested exactly as they would be written.
    const QString texte = lignesReglageAgenda(r).join(QLatin1Char('\n'));
    if (!representableEnWindows1252(texte)) {
        exclamation(QStringLiteral("Un nom d'agenda ou une adresse contient un caractère que le fichier des réglages "
                                   "ne peut pas garder : écrivez l'adresse telle que le serveur la donne (les accents "
                                   "en %xx)."));
        return;
    }
    accept();
}

// ---------------------------------------------------------------- In the window

AgendaEnLigne::AgendaEnLigne(Contexte& c, QLabel* ligne, QObject* parent, CoffreMotDePasse coffre)
    : QObject(parent), c_(c), ligne_(ligne), coffre_(std::move(coffre))
{
    // The two lambdas ask the context for the store and the data directory at each call, not once
    // at construction.
    publication_ = new PublicationAgenda([this] { return c_.base(); }, [this] { return c_.repertoireDonnees(); },
                                         this);
    connect(publication_, &PublicationAgenda::etatChange, this, &AgendaEnLigne::afficherEtat);
    // Shows the state line once at start; later changes arrive through etatChange.
    afficherEtat();
}

QString AgendaEnLigne::clePour(const ReglageAgenda& r)
{
    return r.compte + QLatin1Char('@') + QUrl(r.serveur).host();
}

void AgendaEnLigne::demarrer()
{
    // An empty fingerprint makes suivre treat the file as changed and read it.
    vu_ = EmpreinteFichier{};
    suivre();
}

// When the file's fingerprint changed and it can be read, the new fingerprint is remembered and
// the settings are applied if they differ or the publication is stopped; no relaunch follows. When
// the file is unchanged or unreadable, the publication is relaunched. An unreadable file leaves
// vu_ as it was, so the next call tries again.
void AgendaEnLigne::suivre()
{
    const QString chemin = c_.fichierDonnees(kFichierAgendaEnLigne);
    const EmpreinteFichier vue = empreinte(chemin);
    if (!(vue == vu_)) {
        const auto lignes = lireLignesSiPresent(chemin);
        // A file that cannot be read now leaves the publication as it was.
        if (lignes.ok()) {
            vu_ = vue;
            const ReglageAgenda r = lireReglageAgenda(*lignes);
            // regler is skipped for identical settings on a running publication. A stopped one is
            // given its settings again even when they are unchanged.
            if (!(r == publication_->reglage()) || publication_->etat() == PublicationAgenda::Etat::Arretee)
                appliquer(r);
            return;
        }
    }
    publication_->relancer();
}

void AgendaEnLigne::appliquer(const ReglageAgenda& r)
{
    // The vault is read only for settings that are active and have an account; otherwise the
    // publication gets an empty password.
    publication_->regler(r, r.actif() && !r.compte.isEmpty() ? coffre_.lire(clePour(r)) : QString());
}

// The dialog opens with the current settings, the stored password and the publication's summary.
// Cancelling changes nothing. On acceptance the file is written under the shared lock; if the
// write fails, a message is shown and neither the password nor the publication is touched.
// Otherwise the password is stored and the new settings are applied.
void AgendaEnLigne::ouvrirReglages()
{
    const ReglageAgenda avant = publication_->reglage();
    FrmAgendaEnLigne f(avant, avant.compte.isEmpty() ? QString() : coffre_.lire(clePour(avant)), c_.medecinsInscrits(),
                       publication_->resume(), c_.fenetre());
    if (f.exec() != QDialog::Accepted)
        return;
    const ReglageAgenda r = f.reglage();
    // The settings are the practice's: written under the lock of the shared files, so
    // that two workstations saving together do not mix theirs.
    QString erreur;
    const QString chemin = c_.fichierDonnees(kFichierAgendaEnLigne);
    if (!modifierEnCommun(c_.base(), [&] { return ecrireLignes(chemin, lignesReglageAgenda(r), &erreur); }, &erreur)) {
        critique(QStringLiteral("Les réglages de l'agenda en ligne n'ont pas pu être enregistrés dans %1 : %2")
                     .arg(QDir::toNativeSeparators(chemin), erreur));
        return;
    }
    // Marks this workstation's own write as seen, so the next suivre does not read it back and
    // apply it a second time.
    vu_ = empreinte(chemin);
    if (!r.compte.isEmpty() && !r.serveur.isEmpty()) {
        // A failed password write is reported, but the settings are still applied with the typed
        // password.
        if (!coffre_.ecrire(clePour(r), f.motDePasse(), nullptr, &erreur))
            critique(erreur);
    }
    publication_->regler(r, r.compte.isEmpty() ? QString() : f.motDePasse());
}

void AgendaEnLigne::afficherEtat()
{
    // Without a label there is nothing to show the state on.
    if (!ligne_)
        return;
    const QString texte = publication_->ligneEtat();
    ligne_->setText(texte);
    // An empty state line hides the label.
    ligne_->setVisible(!texte.isEmpty());
}

} // namespace calvora
