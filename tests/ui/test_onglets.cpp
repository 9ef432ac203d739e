#include "mainwindow/Onglets.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace calvora::test {

namespace {
class CompteurPeintures : public QObject {
public:
    QRegion peinte;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            peinte += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// Layout requests go up one level per pass of the event loop.
void laisserPasser()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}
} // namespace

// A label's new text in a page is repainted alone; the tabs still follow a page that
// needs more room and a bar that needs more width.
TEST(Onglets, UnePageQuiChangeNeRepeintPasLesOngletsEtLesPlacesSuivent)
{
    QWidget fenetre;
    auto* l = new QVBoxLayout(&fenetre);
    auto* onglets = new Onglets(&fenetre);
    l->addWidget(onglets);
    auto* page = new QWidget;
    auto* lp = new QVBoxLayout(page);
    auto* etiquette = new QLabel(QStringLiteral("Mars"), page);
    lp->addWidget(etiquette);
    auto* bas = new QWidget(page);
    lp->addWidget(bas);
    onglets->addTab(page, QStringLiteral("Agenda"));
    onglets->addTab(new QWidget, QStringLiteral("Laboratoire"));
    fenetre.resize(400, 300);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    laisserPasser();

    CompteurPeintures peintures;
    onglets->installEventFilter(&peintures);
    etiquette->setText(QStringLiteral("Septembre"));
    laisserPasser();
    // Under the label only (the label has no background of its own).
    const QRect sousEtiquette(etiquette->mapTo(onglets, QPoint(0, 0)), etiquette->size());
    EXPECT_TRUE(sousEtiquette.contains(peintures.peinte.boundingRect())) << peintures.peinte.boundingRect().height();

    bas->setMinimumHeight(500);
    laisserPasser();
    EXPECT_GE(page->height(), 500);
    EXPECT_GE(fenetre.height(), 500);

    onglets->setTabText(1, QStringLiteral("Laboratoire et ses délégués médicaux"));
    laisserPasser();
    EXPECT_GE(onglets->tabBar()->width(), onglets->tabBar()->sizeHint().width());
    EXPECT_TRUE(peintures.peinte.contains(onglets->tabBar()->geometry()));
}

} // namespace calvora::test
