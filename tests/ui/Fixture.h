#pragma once
// A program directory of its own for each window test, the main window started on it,
// and a scripted human: answers given in order, everything shown recorded.
#include "ImpressionQt.h"
#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "common/Horloge.h"
#include "pages/ListesUi.h"
#include "mainwindow/FrmLabo.h"

#include "products/BoiteSimple.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace calvora::test {

class DialoguesScript : public Dialogues {
public:
    // Answers, consumed in order by the boxes that ask.
    std::deque<Reponse> reponses;
    std::deque<std::optional<QString>> saisiesAFaire;

    std::vector<Message> messages;
    std::vector<Saisie> saisies;
    std::vector<QUrl> adresses;

    Reponse afficher(const Message& m) override;
    // Run while a message is shown, as if its box were open (what the program holds then).
    std::function<void(const Message&)> pendantMessage;
    std::optional<QString> saisir(const Saisie& s) override;
    // Folder and file choosers answer in order too; an empty answer is a Cancel.
    std::deque<QString> dossiersAChoisir;
    std::deque<QString> fichiersAChoisir;
    QStringList titresChoix;
    QString choisirDossier(const QString& titre, const QString&) override;
    QString choisirFichier(const QString& titre, const QString&, const QString&) override;
    // Days chosen in order (std::nullopt: Cancel); each question asked: its prompt and the
    // day it showed first.
    std::deque<std::optional<QDate>> datesAChoisir;
    std::vector<std::pair<QString, QDate>> datesProposees;
    std::optional<QDate> choisirDate(const QString& titre, const QString& invite, const QDate& depart) override;
    bool ouvrirAdresse(const QUrl& a) override
    {
        adresses.push_back(a);
        return adresseOuverte;
    }
    bool adresseOuverte = true;
    bool lancerProgramme(const QString& chemin, const QStringList& args) override
    {
        programmes << chemin;
        argumentsLances.push_back(args);
        return lancementReussi;
    }
    QStringList programmes;
    std::vector<QStringList> argumentsLances;
    bool lancementReussi = true;
    // The documents sent to the print preview: title, then document; and the file each
    // was offered to be saved as.
    std::vector<std::pair<QString, QString>> apercus;
    QStringList pdfsProposes;
    void apercuAvantImpression(const QString& titre, const QString& document, const QString& fichierPdf) override
    {
        apercus.emplace_back(titre, document);
        pdfsProposes << fichierPdf;
    }

    // The last message shown; none fails the test (an exception gtest reports) rather
    // than read past the end.
    const Message& dernier() const;
    const Saisie& derniereSaisie() const;
    // Texts of the messages shown, in order.
    QStringList textes() const;
    void oublier();
};

// A control of a window by its name; one that does not exist fails the test (an
// exception gtest reports).
template <typename T>
T* enfant(QObject* fenetre, const QString& nom)
{
    T* c = fenetre ? fenetre->findChild<T*>(nom) : nullptr;
    if (!c)
        throw std::runtime_error("contrôle introuvable : " + nom.toStdString());
    return c;
}

// Opens the modal window T from its menu entry and runs etapes inside it, then closes it
// with its own button "CmdFermer" (or, failing that, rejects it). Whether it opened.
template <typename T>
bool dansLaFenetre(QAction* menu, const std::function<void(T*)>& etapes)
{
    bool ouvert = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        ouvert = d != nullptr;
        if (!d)
            return;
        etapes(d);
        QTest::mouseClick(enfant<QPushButton>(d, "CmdFermer"), Qt::LeftButton);
        if (d->isVisible())
            d->reject();
    });
    menu->trigger();
    return ouvert;
}

class FenetreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths in the program directory (also the data directory by default).
    QString chemin(const QString& nom) const;
    // Puts a shipped empty store in the program directory.
    void livrerBaseVide();
    // Writes the first-run files so that the start asks nothing.
    void installer(const QStringList& medecins = {}, const QString& vsIni = QStringLiteral("100,0,0,0"));
    // Starts the main window; the result of the startup sequence.
    bool demarrer();
    void arreter();

    // A control, menu or action of the main window by its name (windows, controls and
    // menu entries keep the names the program's documentation gives them). One that does
    // not exist fails the test (an exception gtest reports).
    template <typename T = QWidget>
    T* controle(const QString& nom) const
    {
        T* c = f_ ? f_->findChild<T*>(nom) : nullptr;
        if (!c)
            throw std::runtime_error("contrôle introuvable : " + nom.toStdString());
        return c;
    }
    // The month the agenda shows (0 to 11), read from its caption; none when blank.
    std::optional<int> moisAffiche() const;
    // The pop-up menu open now, if any.
    static QMenu* menuOuvert();

    // Helpers driving the window as a person would.
    void choisirMedecin(const QString& nom);
    void choisirLabo(const QString& nom);
    // One look of the window's periodic timer (the date, other workstations' changes),
    // by the timer's own event and sooner than its few seconds; returns once it ran.
    void laisserVeiller();
    // Another workstation, a process of its own on the store (a file, or a server's
    // connection string), books DUPONT's visits of L0 on 01/03/2014 and of M0 on the day
    // given; what it printed: saved, duplicates, refused, failed.
    QString autrePosteReserve(const QString& base, const QString& jour);
    // Another workstation that holds the store's write lock, readers shut out, from the
    // moment this returns until the process is killed.
    std::unique_ptr<QProcess> autrePosteVerrouille();
    // Another workstation's Calvora on the data folder dossier: it holds its share of the
    // store while the process runs, and has ended at once when it could not have it.
    std::unique_ptr<QProcess> autrePosteOuvert(const QString& dossier);
    // A repair, a restore or a data copy (a process of its own) holding the store of
    // dossier alone until it is killed.
    std::unique_ptr<QProcess> autrePosteSeul(const QString& dossier);
    // Whether such a workstation can start on dossier now (it is closed again at once).
    bool autrePostePeutOuvrir(const QString& dossier);
    // Another workstation (a process of its own) that adds ("ajouter") or removes
    // ("supprimer") laboratories of the store base (a file or a connection string); what
    // it printed: how many changes failed.
    QString autrePosteLabos(const QString& base, const QString& quoi, const QStringList& noms);
    // A person's double click on a line: a first click, then the second one.
    void doubleCliquer(QListWidget* liste, const QString& ligne);
    QStringList lignes(const QListWidget* l) const;
    // Every line of a list read as it is scrolled (the rest is read first).
    QStringList lignes(QAbstractItemView* v) const;
    QStringList entrees(const QComboBox* c) const;
    QString fichier(const QString& nom) const; // raw Windows-1252 content decoded
    // The rows of a table of a store file, by position, read with a plain connection:
    // values joined by tabs, NULL as \N, line ends and tabs escaped.
    QStringList lignesBrutes(const QString& fichier, const QString& table, int premiere, int derniere) const;
    // A store file of the program directory opened for a check. One that does not open
    // fails the test (an exception gtest reports) instead of crashing the test binary.
    std::unique_ptr<Store> base(const QString& nom = kBaseFichier) const;
    static inline const QString kBaseFichier = QStringLiteral("Quarvel.mdb");

    std::unique_ptr<QTemporaryDir> dossier_;
    DialoguesScript script_;
    Dialogues* ancien_ = nullptr;
    std::unique_ptr<FrmLabo> f_;
};

} // namespace calvora::test
