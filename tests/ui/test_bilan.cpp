// Options > Bilan de l'année…: the window driven by the keyboard and the mouse, its
// chart checked by the values it was given, its sheet printed to a PDF read back with
// pdftotext, its spreadsheet file read back by Python's csv module, and a failed read
// said rather than shown as an empty year.
#include "ui/Fixture.h"

#include "agenda/FrmBilan.h"
#include "agenda/Impressions.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <functional>
#include <memory>
#include <tuple>

namespace calvora::test {

namespace {
QString sortie(const QString& programme, const QStringList& arguments)
{
    QProcess p;
    p.start(programme, arguments);
    EXPECT_TRUE(p.waitForFinished(30000)) << programme.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << programme.toStdString() << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The table's lines as shown: cells joined by "|", a "*" before a line in bold on the tint.
QStringList lignesDuTableau(const QTableView* t)
{
    QStringList r;
    const QAbstractItemModel* m = t->model();
    for (int i = 0; i < m->rowCount(); ++i) {
        QStringList cellules;
        for (int c = 0; c < m->columnCount(); ++c)
            cellules << m->index(i, c).data().toString();
        const bool gras = m->index(i, 0).data(Qt::FontRole).value<QFont>().bold();
        const bool teinte = m->index(i, 3).data(Qt::BackgroundRole).isValid();
        EXPECT_EQ(gras, teinte) << cellules.join("|").toStdString();
        r << (gras ? QStringLiteral("*") : QString()) + cellules.join(QLatin1Char('|'));
    }
    return r;
}

// The values the chart's bars were given, January first.
QList<qreal> barres(QChartView* v)
{
    const auto series = v->chart()->series();
    EXPECT_EQ(series.size(), 1);
    auto* s = series.isEmpty() ? nullptr : qobject_cast<QBarSeries*>(series.first());
    if (!s || s->barSets().size() != 1)
        return {};
    QList<qreal> r;
    for (int i = 0; i < s->barSets().first()->count(); ++i)
        r << s->barSets().first()->at(i);
    return r;
}

// The scale of a chart's numbers: from, to, and its marks.
std::tuple<qreal, qreal, int> echelle(QChart* graphique)
{
    const auto axes = graphique->axes(Qt::Vertical);
    auto* axe = axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
    EXPECT_TRUE(axe);
    return axe ? std::tuple{axe->min(), axe->max(), axe->tickCount()} : std::tuple{0.0, 0.0, 0};
}
} // namespace

// The scale of the chart is the one the axis makes of its own round numbers, five marks
// from 0 to the highest bar and an eighth more (a chart shown again: see the window's
// test).
TEST(GraphiqueBilan, EchelleEnNombresRonds)
{
    for (const int plus : {0, 1, 3, 4, 7, 9, 13, 17, 40, 89, 99, 150, 999, 1234, 8571, 100000}) {
        SCOPED_TRACE(plus);
        QValueAxis attendu;
        attendu.setTickCount(5);
        attendu.setRange(0, std::max(4, plus + std::max(1, plus / 8)));
        attendu.applyNiceNumbers();
        std::array<int, 12> mois{};
        mois[5] = plus;
        mois[2] = plus / 3;
        const std::unique_ptr<QChart> nouveau(nouveauGraphiqueMois(mois));
        EXPECT_EQ(echelle(nouveau.get()), std::tuple(attendu.min(), attendu.max(), attendu.tickCount()));
    }
}

class FenetreBilan : public FenetreTest {
protected:
    // Today is Monday 10 March 2014 (the fixture's day).
    void remplir()
    {
        installer({"DUPONT", "MARTIN"});
        livrerBaseVide();
        auto s = base();
        for (const char* l : {"Laboratoires « Élan » ; Sud", "ALPHA", "BÊTA"})
            ASSERT_GT(s->ajouterLabo(QString::fromUtf8(l)), 0);
        const std::vector<std::tuple<const char*, const char*, const char*>> passages = {
            {"Laboratoires « Élan » ; Sud", "DUPONT", "2"}, {"Laboratoires « Élan » ; Sud", "MARTIN", "1"},
            {"ALPHA", "DUPONT", "4"},                      {"ALPHA", "MARTIN", "0"},
            {"BÊTA", "DUPONT", "0"},                       {"BÊTA", "MARTIN", "0"}};
        for (const auto& [l, m, p] : passages)
            ASSERT_TRUE(s->accorderPassages(s->laboParNom(QString::fromUtf8(l))->value().num, {QString::fromUtf8(m)},
                                            QString::fromUtf8(p)));
        ASSERT_TRUE(s->ajouterVisites({
            {0, "DUPONT", "Laboratoires « élan » ; sud", "03", "02", "2014", ""},
            {0, "DUPONT", "Laboratoires « Élan » ; Sud", "10", "03", "2014", ""}, // today: to come
            {0, "MARTIN", "Laboratoires « Élan » ; Sud", "20", "05", "2014", ""},
            {0, "DUPONT", "ALPHA", "07", "03", "2014", ""},
            {0, "MARTIN", "BÊTA", "04", "02", "2014", ""},
            {0, "DUPONT", "ALPHA", "15", "10", "2013", ""},
            {0, "MARTIN", "BÊTA", "04", "13", "2014", ""}, // no month: to come, in no bar
        }));
    }
    // Opens the window from the menu and runs etapes inside it (it is modal), then closes
    // it with its own button.
    void dansLeBilan(const std::function<void(FrmBilan*)>& etapes)
    {
        EXPECT_TRUE(dansLaFenetre<FrmBilan>(controle<QAction>("mnuBilan"), etapes));
    }
};

TEST_F(FenetreBilan, AnneeEtMedecinChoisisAuClavierImpressionEtExport)
{
    remplir();
    ASSERT_TRUE(demarrer());
    script_.oublier();
    QTemporaryDir d;
    dansLeBilan([&](FrmBilan* f) {
        auto* annee = enfant<QComboBox>(f, "CboAnnee");
        auto* medecin = enfant<QComboBox>(f, "CboMedecin");
        auto* table = enfant<QTableView>(f, "TblBilan");
        auto* graphique = enfant<QChartView>(f, "GraphiqueMois");
        EXPECT_EQ(annee->currentText(), QStringLiteral("2014"));
        // Every year the agenda books in (this one and the three after) can be reviewed.
        EXPECT_EQ(annee->itemText(0), QStringLiteral("2017"));
        EXPECT_GE(annee->findText(QStringLiteral("2016")), 0);
        EXPECT_EQ(entrees(medecin), (QStringList{"Tous les médecins", "DUPONT", "MARTIN"}));
        EXPECT_EQ(medecin->currentText(), QStringLiteral("Tous les médecins"));
        // Every doctor: the allowances added up; a laboratory refused by one doctor only is
        // not refused.
        EXPECT_EQ(lignesDuTableau(table),
                  (QStringList{"*Laboratoires « Élan » ; Sud|1|2|3|100 %|", "ALPHA|1|0|4|25 %|", "BÊTA|1|1|0||oui"}));
        EXPECT_EQ(barres(graphique), (QList<qreal>{0, 2, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
        // The count the table adds up to, and why the chart has one bar less.
        EXPECT_TRUE(enfant<QLabel>(f, "LblEtat")->text().contains(
            QStringLiteral(" : 6 visite(s) dans l'année (dont 1 au mois non valable, hors du graphique), 3 "
                           "laboratoire(s) ;")))
            << enfant<QLabel>(f, "LblEtat")->text().toStdString();

        // The year before, by the keyboard: the list goes from the next year down.
        annee->setFocus();
        QTest::keyClick(annee, Qt::Key_Down);
        EXPECT_EQ(annee->currentText(), QStringLiteral("2013"));
        EXPECT_EQ(lignesDuTableau(table),
                  (QStringList{"ALPHA|1|0|4|25 %|", "Laboratoires « Élan » ; Sud|0|0|3|0 %|", "BÊTA|0|0|0||oui"}));
        EXPECT_EQ(barres(graphique), (QList<qreal>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
        QTest::keyClick(annee, Qt::Key_Up);

        // One doctor: his allowance, his refusals.
        medecin->setFocus();
        QTest::keyClick(medecin, Qt::Key_Down);
        EXPECT_EQ(medecin->currentText(), QStringLiteral("DUPONT"));
        EXPECT_EQ(lignesDuTableau(table),
                  (QStringList{"*Laboratoires « Élan » ; Sud|1|1|2|100 %|", "ALPHA|1|0|4|25 %|", "BÊTA|0|0|0||oui"}));
        EXPECT_EQ(barres(graphique), (QList<qreal>{0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        {
            // Its scale that of a new chart of these months, whatever the chart showed.
            const std::unique_ptr<QChart> nouveau(nouveauGraphiqueMois({0, 1, 2}));
            EXPECT_EQ(echelle(graphique->chart()), echelle(nouveau.get()));
        }
        EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();

        // Printed: to the preview, then to a PDF, the chart drawn on the sheet.
        QTest::mouseClick(enfant<QPushButton>(f, "CmdImprimer"), Qt::LeftButton);
        ASSERT_EQ(script_.apercus.size(), 1u);
        EXPECT_EQ(script_.apercus[0].first, QStringLiteral("Bilan de l'année 2014 - DUPONT"));
        // Offered in the data folder, as the spreadsheet file is.
        EXPECT_EQ(script_.pdfsProposes, QStringList{chemin("Bilan de l'année 2014 - DUPONT.pdf")});
        const QString pdf = d.filePath(QStringLiteral("bilan.pdf"));
        ASSERT_TRUE(ecrirePdf(script_.apercus[0].second, pdf));
        const QString texte = sortie(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        for (const char* attendu : {"Bilan de l'année 2014 - DUPONT", "Visites par mois", "Laboratoires « Élan » ; Sud",
                                    "ALPHA", "BÊTA", "Refusé", "100 %"})
            EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu << "\n" << texte.toStdString();
        // The chart on the sheet is the one of the doctor's months: its two bars (February
        // and March), the second twice as tall, in the bars' colour.
        const auto donnees = QRegularExpression(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"))
                                 .match(script_.apercus[0].second);
        ASSERT_TRUE(donnees.hasMatch());
        const QImage image = QImage::fromData(QByteArray::fromBase64(donnees.captured(1).toLatin1()));
        ASSERT_FALSE(image.isNull());
        const std::unique_ptr<QChart> modele(nouveauGraphiqueMois({1}));
        const QColor couleur = qobject_cast<QBarSeries*>(modele->series().first())->barSets().first()->color();
        QList<int> hauteurs; // the tallest column of each run of columns holding the colour
        bool dansBarre = false;
        for (int x = 0; x < image.width(); ++x) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                n += image.pixelColor(x, y) == couleur ? 1 : 0;
            if (n > 0 && !dansBarre)
                hauteurs << 0;
            if (n > 0)
                hauteurs.last() = std::max(hauteurs.last(), n);
            dansBarre = n > 0;
        }
        ASSERT_EQ(hauteurs.size(), 2) << image.width() << "x" << image.height();
        EXPECT_NEAR(double(hauteurs[1]) / hauteurs[0], 2.0, 0.1);
        const QStringList images =
            sortie(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A heading of two lines, then one line per image: the chart, at least 1000 pixels wide.
        ASSERT_EQ(images.size(), 3) << images.join("\n").toStdString();
        EXPECT_GE(images[2].simplified().split(QLatin1Char(' ')).value(3).toInt(), 1000) << images[2].toStdString();

        // Exported: the file in the folder chosen, read back as a spreadsheet would.
        script_.dossiersAChoisir = {d.path()};
        QTest::mouseClick(enfant<QPushButton>(f, "CmdExporter"), Qt::LeftButton);
        const QString csv = d.filePath(QStringLiteral("Bilan 2014 - DUPONT.csv"));
        ASSERT_TRUE(QFile::exists(csv)) << script_.textes().join(" | ").toStdString();
        ASSERT_EQ(script_.messages.size(), 1u);
        EXPECT_EQ(script_.messages[0].icone, Icone::Information);
        EXPECT_TRUE(script_.messages[0].texte.contains(csv)) << script_.messages[0].texte.toStdString();
        const QJsonArray lu = QJsonDocument::fromJson(
                                  sortie(QStringLiteral("python3"),
                                         {QStringLiteral("-c"),
                                          QStringLiteral("import csv, json, sys\n"
                                                         "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                                         "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n"),
                                          csv})
                                      .toUtf8())
                                  .array();
        ASSERT_EQ(lu.size(), 4);
        EXPECT_EQ(lu[0].toArray().size(), 6);
        EXPECT_EQ(lu[1].toArray()[0].toString(), QStringLiteral("Laboratoires « Élan » ; Sud"));
        EXPECT_EQ(lu[1].toArray()[4].toString(), QStringLiteral("100"));
        EXPECT_EQ(lu[3].toArray()[5].toString(), QStringLiteral("oui"));
    });
}

// A store that cannot be read (another workstation holds it) is said, once, in French;
// the table and chart are emptied with a line saying why, and nothing can be printed or
// exported from them. Readable again, the next choice shows the year.
// Two laboratories whose long names differ only at their end: the review's lines as
// drawn differ (a name too long for its column is cut in its middle), and the name's
// tooltip holds it whole.
TEST_F(FenetreBilan, NomsLongsDistincts)
{
    installer({"DUPONT"});
    livrerBaseVide();
    const QString nom = QStringLiteral("Laboratoires Pharmaceutiques Réunis du Sud-Ouest et des Pyrénées-Atlantiques %1");
    {
        auto s = base();
        for (const char* n : {"07", "08"}) {
            ASSERT_GT(s->ajouterLabo(nom.arg(QLatin1String(n))), 0);
            ASSERT_TRUE(s->ajouterVisites({{0, "DUPONT", nom.arg(QLatin1String(n)), "03", "02", "2014", ""}}));
        }
    }
    ASSERT_TRUE(demarrer());
    dansLeBilan([&](FrmBilan* f) {
        f->resize(500, f->height());
        QCoreApplication::processEvents();
        auto* table = enfant<QTableView>(f, "TblBilan");
        ASSERT_EQ(table->model()->rowCount(), 2);
        const QModelIndex a = table->model()->index(0, 0), b = table->model()->index(1, 0);
        ASSERT_GT(table->fontMetrics().horizontalAdvance(a.data().toString()), table->columnWidth(0))
            << "assez long pour être coupé";
        table->selectionModel()->clear();
        const QImage image = table->viewport()->grab().toImage();
        const auto cellule = [&](const QModelIndex& x) {
            const QRect r = table->visualRect(x);
            return image.copy(QRect(r.topLeft() * image.devicePixelRatio(), r.size() * image.devicePixelRatio()));
        };
        EXPECT_NE(cellule(a), cellule(b));
        for (const QModelIndex& x : {a, b})
            EXPECT_TRUE(x.data(Qt::ToolTipRole).toString().startsWith(x.data().toString()))
                << x.data(Qt::ToolTipRole).toString().toStdString();
    });
}

// The columns of numbers are sized from their widest text, not by the view from every
// cell: a laboratory that used its 150 passages (its line in bold) shows its numbers
// whole, at a window as narrow as 1024×768 gives.
TEST_F(FenetreBilan, ChiffresEntiers)
{
    installer({"DUPONT"});
    livrerBaseVide();
    {
        auto s = base();
        ASSERT_GT(s->ajouterLabo(QStringLiteral("ALPHA")), 0);
        ASSERT_TRUE(s->accorderPassages(s->laboParNom(QStringLiteral("ALPHA"))->value().num, {QStringLiteral("DUPONT")},
                                        QStringLiteral("150")));
        std::vector<LigneVisite> v;
        for (int i = 0; i < 150; ++i)
            v.push_back({0, "DUPONT", "ALPHA", QStringLiteral("%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                         QStringLiteral("%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0')), "2014", ""});
        ASSERT_TRUE(s->ajouterVisites(v));
    }
    ASSERT_TRUE(demarrer());
    dansLeBilan([&](FrmBilan* f) {
        f->resize(1000, f->height());
        QCoreApplication::processEvents();
        auto* table = enfant<QTableView>(f, "TblBilan");
        ASSERT_EQ(table->model()->rowCount(), 1);
        for (int c = 1; c < table->model()->columnCount(); ++c) {
            const QModelIndex x = table->model()->index(0, c);
            QFont police = table->font();
            police.setBold(x.data(Qt::FontRole).value<QFont>().bold());
            EXPECT_GT(table->columnWidth(c), QFontMetrics(police).horizontalAdvance(x.data().toString()))
                << "colonne " << c << " : " << x.data().toString().toStdString();
            EXPECT_GE(table->columnWidth(c), table->horizontalHeader()->sectionSizeHint(c));
        }
    });
}

TEST_F(FenetreBilan, LectureImpossibleDiteJamaisUneAnneeVide)
{
    remplir();
    ASSERT_TRUE(demarrer());
    script_.oublier();
    dansLeBilan([&](FrmBilan* f) {
        auto* annee = enfant<QComboBox>(f, "CboAnnee");
        auto* table = enfant<QTableView>(f, "TblBilan");
        ASSERT_EQ(table->model()->rowCount(), 3);
        Store::reglerAttenteMaximale(300);
        auto poste = autrePosteVerrouille();
        annee->setFocus();
        QTest::keyClick(annee, Qt::Key_Down);
        ASSERT_EQ(script_.messages.size(), 1u) << script_.textes().join(" | ").toStdString();
        EXPECT_EQ(script_.messages[0].icone, Icone::Critique);
        EXPECT_TRUE(script_.messages[0].texte.startsWith(QStringLiteral("La base de données n'a pas pu être lue")))
            << script_.messages[0].texte.toStdString();
        EXPECT_EQ(table->model()->rowCount(), 0);
        EXPECT_TRUE(enfant<QLabel>(f, "LblEtat")->text().startsWith(QStringLiteral("Le bilan n'a pas pu être lu")));
        EXPECT_FALSE(enfant<QPushButton>(f, "CmdImprimer")->isEnabled());
        EXPECT_FALSE(enfant<QPushButton>(f, "CmdExporter")->isEnabled());
        poste->kill();
        poste->waitForFinished();
        Store::reglerAttenteMaximale(10000);
        script_.oublier();
        QTest::keyClick(annee, Qt::Key_Up);
        EXPECT_EQ(table->model()->rowCount(), 3);
        EXPECT_TRUE(enfant<QPushButton>(f, "CmdImprimer")->isEnabled());
        EXPECT_TRUE(script_.messages.empty()) << script_.textes().join(" | ").toStdString();
    });
}

} // namespace calvora::test
