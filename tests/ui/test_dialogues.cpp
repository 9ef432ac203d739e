/*
 * Checks that the dialogues of DialoguesQt show their text literally and are wide enough for their
 * titles, and that the file chooser shows backup names, sizes and dates whole. Each test starts a
 * zero-delay timer before the blocking dialogue call. The timer fires inside the dialogue's modal
 * loop, finds the active modal widget and records what it shows. It then closes, accepts or
 * rejects that widget so the call returns. The recorded values are compared only after that
 * return.
 */
#include "ImpressionQt.h"
#include "common/DialoguesQt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace calvora::test {

namespace {
// Runs quoi while the box opened by ouvrir is on screen, then closes it.
template <typename T>
void pendantLaBoite(const std::function<void(T*)>& quoi)
{
    // A zero delay runs only once an event loop turns, which is the dialogue's own modal loop, so
    // this must be called before the dialogue is opened.
    QTimer::singleShot(0, [quoi] {
        auto* b = qobject_cast<T*>(QApplication::activeModalWidget());
        // If no modal widget of type T is found, the failed assertion returns from this lambda
        // before quoi or close runs.
        ASSERT_TRUE(b);
        quoi(b);
        b->close();
    });
}
} // namespace

TEST(DialoguesQt, LesTextesSontMontresTelsQuels)
{
    DialoguesQt d;
    // Each text holds markup or ampersands that rich-text rendering would turn into formatting or
    // entities.
    for (const char* texte : {"p<b>w</b>", "A & B <C>", "<html>x</html>"}) {
        QString montre;
        // Starting at AutoText makes the check below fail if the callback never ran.
        Qt::TextFormat format = Qt::AutoText;
        pendantLaBoite<QMessageBox>([&](QMessageBox* b) {
            montre = b->text();
            format = b->textFormat();
        });
        d.afficher({Icone::Information, QStringLiteral("Calvora"), QString::fromUtf8(texte)});
        EXPECT_EQ(montre, QString::fromUtf8(texte));
        EXPECT_EQ(format, Qt::PlainText) << texte;
    }
}

TEST(DialoguesQt, BoiteDeSaisieAssezLargePourSonTitre)
{
    DialoguesQt d;
    for (const char* titre : {"Nombre de VM reçus ce jour", "Ajouter un médecin", "Recherche rapide"}) {
        int largeur = 0;
        int requise = 0;
        pendantLaBoite<QInputDialog>([&](QInputDialog* b) {
            largeur = b->width();
            // The needed width is the title measured in the dialogue's font plus a 120-pixel
            // margin.
            requise = QFontMetrics(b->font()).horizontalAdvance(QString::fromUtf8(titre)) + 120;
            // Accepting with "3" makes saisir return that value. Without a value, value_or would
            // give an empty string and fail the last check.
            b->setTextValue(QStringLiteral("3"));
            b->accept();
        });
        const auto r = d.saisir({QStringLiteral("Lundi"), QString::fromUtf8(titre), QStringLiteral("0")});
        EXPECT_GE(largeur, requise) << titre;
        EXPECT_EQ(r.value_or(QString()), QStringLiteral("3"));
    }
}

// A short text under a long title: the box is wide enough for its caption whole.
TEST(DialoguesQt, BoiteDeMessageAssezLargePourSonTitre)
{
    DialoguesQt d;
    for (const char* titre : {"Utilitaire de maintenance de la Base Quarvel", "Mirade"}) {
        int largeur = 0;
        int requise = 0;
        pendantLaBoite<QMessageBox>([&](QMessageBox* b) {
            largeur = b->width();
            // The title is measured in bold, which makes the required width larger.
            QFont gras = b->font();
            gras.setBold(true);
            requise = QFontMetrics(gras).horizontalAdvance(QString::fromUtf8(titre)) + 120;
        });
        d.afficher({Icone::Information, QString::fromUtf8(titre), QStringLiteral("Terminé !")});
        EXPECT_GE(largeur, requise) << titre;
    }
}

// The safety copies differ only by the time at the end of their names: the chooser
// shows each name whole, its line within the list's width, without scrolling.
TEST(DialoguesQt, ChoixDeFichierMontreLesNomsEntiers)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QStringList noms = {"Quarvel 2026-12-13 05.58.06.123.mdb", "Quarvel 2026-12-13 05.58.07.456.mdb",
                              "Quarvel 2027-01-02 17.04.59.001.mdb"};
    // Sizes whose text is wide ("548.00 KiB"): the size column shows it whole.
    for (const QString& n : noms) {
        QFile f(QDir(dossier.path()).filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // &n - noms.data() is the index 0, 1 or 2, so the sizes are 561152, 561154 and 561156
        // bytes: distinct, yet each shows as about 548 KiB.
        f.write(QByteArray(548 * 1024 + 2 * (&n - noms.data()), 'x'));
    }
    DialoguesQt d;
    QStringList montres;
    QTimer::singleShot(0, [&] {
        auto* b = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(b);
        // The immediately invoked lambda keeps a failed ASSERT from skipping reject(), so
        // choisirFichier still returns.
        [&] {
        QAbstractItemView* vue = nullptr;
        // Takes whichever of the list or detail view is visible; if both are, the last match wins.
        for (auto* v : b->findChildren<QAbstractItemView*>())
            if (v->isVisible() && (v->objectName() == "listView" || v->objectName() == "treeView"))
                vue = v;
        ASSERT_TRUE(vue);
        // The directory listing fills in asynchronously, so this waits up to five seconds for all
        // three rows.
        QTRY_COMPARE_WITH_TIMEOUT(vue->model()->rowCount(vue->rootIndex()), int(noms.size()), 5000);
        // Lets pending layout events settle before the cells are measured.
        QTest::qWait(50);
        for (int i = 0; i < vue->model()->rowCount(vue->rootIndex()); ++i) {
            const QModelIndex x = vue->model()->index(i, 0, vue->rootIndex());
            const QString nom = x.data().toString();
            montres << nom;
            const QRect r = vue->visualRect(x);
            // The whole name and its icon fit the cell, and the cell the list.
            const int requise = QFontMetrics(vue->font()).horizontalAdvance(nom) + vue->iconSize().width();
            EXPECT_GE(r.width(), requise) << nom.toStdString();
            EXPECT_EQ(vue->textElideMode(), Qt::ElideNone);
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.right(), vue->viewport()->width()) << nom.toStdString();
            // In the detailed list, the size and the date whole too.
            if (vue->objectName() == QLatin1String("treeView"))
                for (const int colonne : {1, 3}) {
                    const QModelIndex c = x.siblingAtColumn(colonne);
                    const QString texte = c.data().toString();
                    // Columns 1 and 3 hold the size and the date; each needs its text width plus 4
                    // pixels.
                    EXPECT_GE(vue->visualRect(c).width(), QFontMetrics(vue->font()).horizontalAdvance(texte) + 4)
                        << texte.toStdString();
                    EXPECT_LE(vue->visualRect(c).right(), vue->viewport()->width()) << texte.toStdString();
                }
        }
        }();
        b->reject();
    });
    d.choisirFichier(QStringLiteral("Restaurer une sauvegarde"), dossier.path(), QStringLiteral("Sauvegardes (Quarvel *.mdb)"));
    // The view may list rows in another order; noms is already sorted, so the match means each
    // name was shown once.
    montres.sort();
    EXPECT_EQ(montres, noms);
}

} // namespace calvora::test
