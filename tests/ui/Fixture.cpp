/*
 * Supports the window tests with two classes and a few helpers. DialoguesScript stands in for
 * every dialog box: each kind of question takes its answer from the front of its own queue, and
 * everything shown is kept for the test to inspect. FenetreTest gives each test a fresh temporary
 * program directory and installs the script as the program's dialogs. It fixes today's date,
 * starts and stops the main window, and starts helper processes that act as other workstations on
 * the same store. TearDown puts the previous dialogs back and fails the test when any queued
 * answer was never asked for. The remaining helpers read back lists, combo boxes, raw SQLite rows
 * and Windows-1252 files.
 */
#include "ui/Fixture.h"

#include <sqlite3.h>
#include <stdexcept>

#include "agenda/Calendrier.h"
#include "common/FichierTexte.h"
#include "store/RepertoireDonnees.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace calvora::test {

Reponse DialoguesScript::afficher(const Message& m)
{
    // Recorded before anything else, so even a message with no planned answer shows up in messages
    // and textes().
    messages.push_back(m);
    // Runs before an answer is taken, while the program is still waiting inside its call, so the
    // hook sees the state the program holds during the box.
    if (pendantMessage)
        pendantMessage(m);
    // An Ok-only box takes nothing from the queue, so the queue holds answers to real questions
    // only.
    if (m.boutons == Boutons::Ok)
        return Reponse::Ok;
    if (reponses.empty()) {
        ADD_FAILURE() << "question sans réponse prévue : " << m.texte.toStdString();
        // The failure is recorded, but the program still gets the message's default answer so the
        // test can run on to its other checks.
        return m.defaut;
    }
    const Reponse r = reponses.front();
    reponses.pop_front();
    return r;
}

std::optional<QString> DialoguesScript::saisir(const Saisie& s)
{
    saisies.push_back(s);
    if (saisiesAFaire.empty()) {
        ADD_FAILURE() << "saisie sans réponse prévue : " << s.invite.toStdString();
        return std::nullopt;
    }
    std::optional<QString> r;
    // Swapping moves the queued value out before the pop; a queued std::nullopt comes back as a
    // Cancel.
    r.swap(saisiesAFaire.front());
    saisiesAFaire.pop_front();
    return r;
}

QString DialoguesScript::choisirDossier(const QString& titre, const QString&)
{
    titresChoix << titre;
    // An empty queue is a Cancel, not a failure, unlike saisir and choisirDate; the title is still
    // recorded in titresChoix.
    if (dossiersAChoisir.empty())
        return {};
    const QString r = dossiersAChoisir.front();
    dossiersAChoisir.pop_front();
    return r;
}

QString DialoguesScript::choisirFichier(const QString& titre, const QString&, const QString&)
{
    titresChoix << titre;
    if (fichiersAChoisir.empty())
        return {};
    const QString r = fichiersAChoisir.front();
    fichiersAChoisir.pop_front();
    return r;
}

std::optional<QDate> DialoguesScript::choisirDate(const QString&, const QString& invite, const QDate& depart)
{
    // Recorded before the answer is looked up, so an unanswered question still appears in
    // datesProposees.
    datesProposees.emplace_back(invite, depart);
    if (datesAChoisir.empty()) {
        ADD_FAILURE() << "date demandée sans réponse prévue : " << invite.toStdString();
        return std::nullopt;
    }
    const std::optional<QDate> r = datesAChoisir.front();
    datesAChoisir.pop_front();
    return r;
}

QStringList DialoguesScript::textes() const
{
    QStringList t;
    for (const auto& m : messages)
        t << m.texte;
    return t;
}

void DialoguesScript::oublier()
{
    // Only these three records are cleared; the answer queues, titresChoix, datesProposees,
    // programmes and apercus keep their contents.
    messages.clear();
    saisies.clear();
    adresses.clear();
}

void FenetreTest::SetUp()
{
    dossier_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dossier_->isValid());
    // Keeps the dialogs that were installed before, so TearDown can restore them.
    ancien_ = installerDialogues(&script_);
    // A Monday in March 2014 unless a test says otherwise.
    fixerAujourdhui(QDate(2014, 3, 10));
}

void FenetreTest::TearDown()
{
    // The window is closed before the dialogs are swapped back, so anything it asks while closing
    // still reaches the script.
    arreter();
    installerDialogues(ancien_);
    fixerAujourdhui(QDate());
    // Every queued answer must have been used: a leftover means the program asked less than the
    // test expected.
    EXPECT_TRUE(script_.reponses.empty()) << "réponses prévues non utilisées";
    EXPECT_TRUE(script_.saisiesAFaire.empty()) << "saisies prévues non utilisées";
    EXPECT_TRUE(script_.dossiersAChoisir.empty()) << "dossiers prévus non utilisés";
    EXPECT_TRUE(script_.fichiersAChoisir.empty()) << "fichiers prévus non utilisés";
    EXPECT_TRUE(script_.datesAChoisir.empty()) << "dates prévues non utilisées";
}

QString FenetreTest::chemin(const QString& nom) const
{
    return dossier_->filePath(nom);
}

void FenetreTest::livrerBaseVide()
{
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(Store::creer(chemin(kBaseLivree)));
}

void FenetreTest::installer(const QStringList& medecins, const QString& vsIni)
{
    // The path file gets the temporary directory as its only line.
    ASSERT_TRUE(ecrireLignes(chemin(kFichierChemin), {dossier_->path()}));
    // An existing store is kept, so a test can prepare kBase before calling installer.
    if (!QFile::exists(chemin(kBase))) {
        ASSERT_TRUE(Store::creer(chemin(kBase)));
    }
    if (!medecins.isEmpty()) {
        ASSERT_TRUE(ecrireLignes(chemin(QStringLiteral("Medecin.ini")), medecins));
    }
    // The default vsIni is always written; passing an empty string skips Vs.ini entirely.
    if (!vsIni.isEmpty()) {
        ASSERT_TRUE(ecrireLignes(chemin(QStringLiteral("Vs.ini")), {vsIni}));
    }
}

bool FenetreTest::demarrer()
{
    f_ = std::make_unique<FrmLabo>(dossier_->path());
    const bool ok = f_->demarrer();
    // A failed start leaves f_ set but hidden; arreter still closes and destroys it.
    if (ok)
        f_->show();
    return ok;
}

void FenetreTest::arreter()
{
    if (f_) {
        f_->close();
        f_.reset();
    }
}

std::optional<int> FenetreTest::moisAffiche() const
{
    const QString t = controle<QLabel>("LblMois")->text();
    // The caption must equal one of kNomsMois exactly; any other text, including a blank one,
    // gives std::nullopt.
    for (int i = 0; i < 12; ++i)
        if (t == kNomsMois[i])
            return i;
    return std::nullopt;
}

QMenu* FenetreTest::menuOuvert()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void FenetreTest::choisirMedecin(const QString& nom)
{
    // List lines carry two leading spaces before the name, and exactly one line may match.
    const auto trouves = controle<ListeChoix>("LstMed")->findItems(QStringLiteral("  ") + nom, Qt::MatchExactly);
    ASSERT_EQ(trouves.size(), 1) << nom.toStdString();
    controle<ListeChoix>("LstMed")->setCurrentItem(trouves.first());
}

void FenetreTest::choisirLabo(const QString& nom)
{
    const auto trouves = controle<ListeChoix>("LstLabo")->findItems(QStringLiteral("  ") + nom, Qt::MatchExactly);
    ASSERT_EQ(trouves.size(), 1) << nom.toStdString();
    controle<ListeChoix>("LstLabo")->setCurrentItem(trouves.first());
}

void FenetreTest::laisserVeiller()
{
    auto* veille = f_->findChild<QTimer*>(QStringLiteral("veille"));
    ASSERT_NE(veille, nullptr);
    ASSERT_TRUE(veille->isActive());
    int tours = 0;
    // Connected after the window's own slot: counted once the look is done.
    const auto compteur = QObject::connect(veille, &QTimer::timeout, [&] { ++tours; });
    // The interval is saved so it can be restored; start(5) restarts the timer with a 5 ms period.
    const int normal = veille->interval();
    veille->start(5);
    // At most 400 waits of 5 ms, about two seconds, and the loop stops at the first counted tick.
    for (int i = 0; i < 400 && tours == 0; ++i)
        QTest::qWait(5);
    // Disconnected before tours goes out of scope, because the lambda holds a reference to it.
    QObject::disconnect(compteur);
    // Restarting resets the timer, so the next real look comes one full interval from now.
    veille->start(normal);
    ASSERT_GT(tours, 0);
}

QString FenetreTest::autrePosteReserve(const QString& base, const QString& jour)
{
    // The booking tool starts each round with a second workstation: the barrier says the
    // other one is far ahead already.
    QFile barriere(chemin("barriere"));
    if (!barriere.open(QIODevice::WriteOnly))
        return QStringLiteral("barrière impossible");
    // Two native ints are written as raw bytes; the file is passed to the helper as its fourth
    // argument.
    const int tours[2] = {0, 1000};
    barriere.write(reinterpret_cast<const char*>(tours), sizeof tours);
    barriere.close();
    QProcess poste;
    poste.start(QStringLiteral(CALVORA_RESERVER),
                {base, jour, QStringLiteral("1"), chemin("barriere"), QStringLiteral("0")});
    // A helper still running after 30 seconds is reported as "pas fini"; the QProcess destructor
    // then kills it.
    if (!poste.waitForFinished(30000))
        return QStringLiteral("pas fini");
    // Only standard output is returned, trimmed, as the text the tests compare.
    return QString::fromLatin1(poste.readAllStandardOutput()).trimmed();
}

QString FenetreTest::autrePosteLabos(const QString& base, const QString& quoi, const QStringList& noms)
{
    QProcess poste;
    poste.start(QStringLiteral(CALVORA_LABOS), QStringList{base, quoi} + noms);
    if (!poste.waitForFinished(30000))
        return QStringLiteral("pas fini");
    return QString::fromLatin1(poste.readAllStandardOutput()).trimmed();
}

namespace {
// The helper process on a routine that holds something until killed: returned once it
// said it holds it, or once it ended.
std::unique_ptr<QProcess> posteQuiTient(const QStringList& args)
{
    auto poste = std::make_unique<QProcess>();
    poste->start(QStringLiteral(CALVORA_INTERROMPRE), args);
    EXPECT_TRUE(poste->waitForStarted());
    // Reads until "pret" appears or the process stops running, waiting at most 5 seconds each
    // round; a helper that ended is returned as well, and callers check its state.
    while (!poste->readAllStandardOutput().contains("pret") && poste->state() == QProcess::Running)
        poste->waitForReadyRead(5000);
    return poste;
}
} // namespace

std::unique_ptr<QProcess> FenetreTest::autrePosteVerrouille()
{
    return posteQuiTient({QStringLiteral("verrouiller"), chemin(kBase)});
}

std::unique_ptr<QProcess> FenetreTest::autrePosteOuvert(const QString& dossier)
{
    return posteQuiTient({QStringLiteral("tenir"), dossier});
}

std::unique_ptr<QProcess> FenetreTest::autrePosteSeul(const QString& dossier)
{
    return posteQuiTient({QStringLiteral("seul"), dossier});
}

bool FenetreTest::autrePostePeutOuvrir(const QString& dossier)
{
    const auto poste = autrePosteOuvert(dossier);
    // Still running after the wait means it got its share of the store; a helper that could not
    // have it has already ended.
    const bool ouvert = poste->state() == QProcess::Running;
    // Killed and waited for, so its share is released before the result is returned.
    poste->kill();
    poste->waitForFinished();
    return ouvert;
}

void FenetreTest::doubleCliquer(QListWidget* liste, const QString& ligne)
{
    const auto trouves = liste->findItems(ligne, Qt::MatchExactly);
    ASSERT_FALSE(trouves.isEmpty()) << ligne.toStdString();
    const QPoint centre = liste->visualItemRect(trouves.first()).center();
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(liste->viewport(), Qt::LeftButton, {}, centre);
}

QStringList FenetreTest::lignes(const QListWidget* l) const
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

QStringList FenetreTest::lignes(QAbstractItemView* v) const
{
    QAbstractItemModel* m = v->model();
    // Lazily filled models only expose their first batch of rows, so the rest is fetched until
    // none remains.
    while (m->canFetchMore({}))
        m->fetchMore({});
    QStringList r;
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, 0).data().toString();
    return r;
}

QStringList FenetreTest::entrees(const QComboBox* c) const
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

const Message& DialoguesScript::dernier() const
{
    // Throwing avoids calling back() on an empty vector.
    if (messages.empty())
        throw std::runtime_error("aucun message n'a été montré");
    return messages.back();
}

const Saisie& DialoguesScript::derniereSaisie() const
{
    if (saisies.empty())
        throw std::runtime_error("aucune boîte de saisie n'a été montrée");
    return saisies.back();
}

QStringList FenetreTest::lignesBrutes(const QString& fichier, const QString& table, int premiere, int derniere) const
{
    QStringList r;
    sqlite3* db = nullptr;
    // Opened read-only with plain SQLite, independent of any Store connection the test holds.
    sqlite3_open_v2(chemin(fichier).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // The table name is double-quoted, and rowid order gives rows in insertion order.
    sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table).toUtf8().constData(), -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList l;
        // premiere and derniere are zero-based column positions, both included.
        for (int c = premiere; c <= derniere; ++c) {
            // Written as \N so a NULL differs from an empty string.
            if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                l << QStringLiteral("\\N");
                continue;
            }
            QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            // Backslashes are doubled first, so the escapes added next stay unambiguous: a stored
            // backslash followed by n becomes \\n, while a real line feed becomes \n.
            t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            t.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
            t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            t.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
            l << t;
        }
        // Joining with tabs is unambiguous because tabs inside values were escaped above.
        r << l.join(QLatin1Char('\t'));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

std::unique_ptr<Store> FenetreTest::base(const QString& nom) const
{
    QString erreur;
    auto s = Store::ouvrir(chemin(nom), &erreur);
    if (!s)
        throw std::runtime_error(QStringLiteral("la base %1 ne s'ouvre pas : %2").arg(nom, erreur).toStdString());
    return s;
}

QString FenetreTest::fichier(const QString& nom) const
{
    QFile f(chemin(nom));
    // A missing or unreadable file reads as "<absent>", so a test can compare it like any content.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<absent>");
    return decoderWindows1252(f.readAll());
}

} // namespace calvora::test
