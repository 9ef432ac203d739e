#include "ImpressionQt.h"
#include "common/DialoguesQt.h"

#include <QApplication>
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
    QTimer::singleShot(0, [quoi] {
        auto* b = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_TRUE(b);
        quoi(b);
        b->close();
    });
}
} // namespace

TEST(DialoguesQt, LesTextesSontMontresTelsQuels)
{
    DialoguesQt d;
    for (const char* texte : {"p<b>w</b>", "A & B <C>", "<html>x</html>"}) {
        QString montre;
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
            requise = QFontMetrics(b->font()).horizontalAdvance(QString::fromUtf8(titre)) + 120;
            b->setTextValue(QStringLiteral("3"));
            b->accept();
        });
        const auto r = d.saisir({QStringLiteral("Lundi"), QString::fromUtf8(titre), QStringLiteral("0")});
        EXPECT_GE(largeur, requise) << titre;
        EXPECT_EQ(r.value_or(QString()), QStringLiteral("3"));
    }
}

} // namespace calvora::test
