/*
 * Tests the About box, once through the main window's menu and once shown on its own. The first
 * test opens the modal dialog through the menu action twice. Each time, a zero-delay timer
 * callback finds the dialog, reads its labels and clicks the button that closes it. It then
 * triggers the two link actions. The second test hovers over and clicks the labels with real mouse
 * events. Both tests check the URLs that script_.adresses records.
 */
#include "ui/Fixture.h"

#include "mainwindow/FrmApropos.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace calvora::test {

using APropos = FenetreTest;

TEST_F(APropos, FenetreEtLiens)
{
    installer();
    ASSERT_TRUE(demarrer());
    QStringList versions;
    for (int fois = 0; fois < 2; ++fois) {
        // The callback is queued before trigger() because the modal dialog blocks trigger(). It
        // runs inside the dialog's own event loop, and its click must end that loop so the loop
        // can go round again.
        QTimer::singleShot(0, [&] {
            auto* a = qobject_cast<FrmApropos*>(QApplication::activeModalWidget());
            ASSERT_TRUE(a);
            versions << enfant<QLabel>(a, "Lblversion")->text();
            EXPECT_EQ(enfant<QLabel>(a, "Label4")->text(), QStringLiteral("Calvora"));
            EXPECT_EQ(enfant<QLabel>(a, "Label3")->text(), QStringLiteral("Mars 2014"));
            enfant<QPushButton>(a, "GlyphButton1")->click();
        });
        controle<QAction>("mnuAP")->trigger();
    }
    // Both openings must show the same version text.
    EXPECT_EQ(versions, (QStringList{"[Version 1.1.1]", "[Version 1.1.1]"}));

    controle<QAction>("mnuEcrire")->trigger();
    controle<QAction>("mnuSite")->trigger();
    ASSERT_EQ(script_.adresses.size(), 2u);
    EXPECT_EQ(script_.adresses[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(script_.adresses[0].path(), QStringLiteral("auteur@calvora.example.org"));
    // The decoded subject keeps its two trailing spaces.
    EXPECT_EQ(script_.adresses[0].query(QUrl::FullyDecoded), QStringLiteral("Subject=A propos de Calvora  "));
    EXPECT_EQ(script_.adresses[1].toString(), QStringLiteral("https://calvora.example.org"));
}

TEST_F(APropos, SoulignementDesLiens)
{
    // Real pointer moves, through the window as a mouse gives them.
    FrmApropos a;
    a.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    const auto survol = [&](QWidget* w) { QTest::mouseMove(w, w == enfant<QWidget>(&a, "Panel") ? QPoint(3, 3) : w->rect().center()); };
    survol(enfant<QLabel>(&a, "Label1"));
    EXPECT_TRUE(enfant<QLabel>(&a, "Label1")->font().underline());
    EXPECT_TRUE(a.Lien1);
    EXPECT_EQ(enfant<QLabel>(&a, "Label1")->cursor().shape(), Qt::PointingHandCursor);
    survol(enfant<QLabel>(&a, "Label2"));
    EXPECT_FALSE(enfant<QLabel>(&a, "Label1")->font().underline());
    EXPECT_TRUE(enfant<QLabel>(&a, "Label2")->font().underline());
    // Hovering one label clears the other's underline and flag, so at most one link is marked at a
    // time.
    EXPECT_FALSE(a.Lien1);
    EXPECT_TRUE(a.Lien2);
    survol(enfant<QWidget>(&a, "Panel"));
    EXPECT_FALSE(enfant<QLabel>(&a, "Label1")->font().underline());
    EXPECT_FALSE(enfant<QLabel>(&a, "Label2")->font().underline());
    EXPECT_FALSE(a.Lien2);
    // The click order sets the order in adresses: the site first, then a mail link that, unlike
    // the menu's, has no subject query.
    QTest::mouseClick(enfant<QLabel>(&a, "Label1"), Qt::LeftButton);
    QTest::mouseClick(enfant<QLabel>(&a, "Label2"), Qt::LeftButton);
    ASSERT_EQ(script_.adresses.size(), 2u);
    EXPECT_EQ(script_.adresses[0].toString(), QStringLiteral("https://calvora.example.org"));
    EXPECT_EQ(script_.adresses[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(script_.adresses[1].path(QUrl::FullyDecoded).trimmed(), QStringLiteral("auteur@calvora.example.org"));
    EXPECT_FALSE(script_.adresses[1].hasQuery());
}

} // namespace calvora::test
