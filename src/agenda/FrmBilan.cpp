#include "agenda/FrmBilan.h"

#include "common/Application.h"
#include "pages/Contexte.h"
#include "pages/LignesDeTexte.h"
#include "common/Dialogues.h"
#include "common/Erreurs.h"
#include "common/Horloge.h"
#include "common/MasqueDeLUtilisateur.h"
#include "store/Store.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace calvora {

namespace {
// Where a laboratory used its whole allowance: a tint, and bold letters for whoever
// does not tell the tint apart.
const QColor kFondEpuise(0xfd, 0xe2, 0xb8);

const QString kTous = QStringLiteral("Tous les médecins");
} // namespace

// ---------------------------------------------------------------- the table's model

void ModeleBilan::remplacer(std::vector<LigneBilan> lignes)
{
    beginResetModel();
    lignes_ = std::move(lignes);
    endResetModel();
}

int ModeleBilan::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(lignes_.size());
}

int ModeleBilan::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entetesBilan().size());
}

QVariant ModeleBilan::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(lignes_.size()))
        return {};
    const LigneBilan& l = lignes_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return cellulesBilan(l).value(index.column());
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return l.epuise() ? QVariant(kFondEpuise) : QVariant();
    case Qt::ForegroundRole:
        // Dark text on the light tint, whatever the desktop's colours.
        return l.epuise() ? QVariant(QColor(Qt::black)) : QVariant();
    case Qt::FontRole:
        if (l.epuise()) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ToolTipRole: {
        QString etat;
        if (l.epuise())
            etat = QStringLiteral("Tous les passages de l'année sont utilisés.");
        else if (l.refuse)
            etat = QStringLiteral("Laboratoire refusé (0 passage accordé).");
        if (index.column() != 0)
            return etat.isEmpty() ? QVariant() : QVariant(etat);
        // The name whole, above what its line says.
        const QString nom = cellulesBilan(l).value(0);
        return etat.isEmpty() ? nom : nom + QLatin1Char('\n') + etat;
    }
    default:
        return {};
    }
}

QVariant ModeleBilan::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return entetesBilan().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void FrmBilan::ajusterColonnes()
{
    const QStringList entetes = entetesBilan();
    // The longest text of each column of numbers: that of its largest number (the cells'
    // texts are not made for each of a practice's 2,000 lines). Beside an allowance, the
    // text of one never set; beside the part used, none.
    LigneBilan plusGrands;
    bool sansAccord = false;
    int pourCent = -1;
    for (const LigneBilan& l : modele_.lignes()) {
        plusGrands.faites = std::max(plusGrands.faites, l.faites);
        plusGrands.aVenir = std::max(plusGrands.aVenir, l.aVenir);
        if (l.accordees)
            plusGrands.accordees = std::max(plusGrands.accordees.value_or(0), *l.accordees);
        else
            sansAccord = true;
        plusGrands.refuse = plusGrands.refuse || l.refuse;
        if (const auto p = l.pourcentage())
            pourCent = std::max(pourCent, *p);
    }
    QStringList plusLongs = cellulesBilan(plusGrands);
    if (sansAccord) {
        LigneBilan nonFixe;
        const QString t = cellulesBilan(nonFixe).value(3);
        if (t.size() > plusLongs[3].size())
            plusLongs[3] = t;
    }
    // A line of that part: a hundred allowed, as many used.
    LigneBilan partUtilisee;
    partUtilisee.accordees = 100;
    partUtilisee.faites = pourCent;
    plusLongs[4] = pourCent < 0 ? QString() : cellulesBilan(partUtilisee).value(4);
    // Bold, as the lines of an allowance used up are: the widest a text is drawn.
    QFont gras = TblBilan->font();
    gras.setBold(true);
    const QFontMetrics mesure(gras);
    // The cell's margins, as the view's style draws them; the title's width as the
    // header measures it.
    const int marges = 2 * (TblBilan->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, TblBilan) + 1);
    QHeaderView* entete = TblBilan->horizontalHeader();
    for (int i = 1; i < int(entetes.size()); ++i)
        entete->resizeSection(i, std::max(entete->sectionSizeHint(i), mesure.horizontalAdvance(plusLongs[i]) + marges));
}

// ---------------------------------------------------------------- the chart

namespace {
// A round number near x, of the form 1, 2 or 5 times a power of ten: the next one up
// (plafond), or the nearest.
double nombreRond(double x, bool plafond)
{
    const double puissance = std::pow(10.0, std::floor(std::log10(x)));
    const double q = x / puissance;
    if (plafond)
        return (q <= 1.0 ? 1 : q <= 2.0 ? 2 : q <= 5.0 ? 5 : 10) * puissance;
    return (q < 1.5 ? 1 : q < 3.0 ? 2 : q < 7.0 ? 5 : 10) * puissance;
}

// The bars' heights, and the scale: whole numbers, with room above the highest bar for
// its label. The scale depends on the months alone: a chart shown again comes out as a
// new one does.
void reglerGraphiqueMois(QBarSet* barres, QValueAxis* axeNombre, const std::array<int, 12>& visites)
{
    // The twelve bars kept, their heights changed: taken away and made again, the
    // series would lay out its bars anew.
    int plus = 0;
    for (std::size_t m = 0; m < visites.size(); ++m) {
        if (int(m) < barres->count())
            barres->replace(int(m), visites[m]);
        else
            barres->append(visites[m]);
        plus = std::max(plus, visites[m]);
    }
    // The scale from 0 to the top, on five marks made round as the axis's own "nice
    // numbers" make them, worked out here and set once: each change of the axis's range
    // or marks lays it out again (its labels measured), which cost more than the rest.
    const double haut = std::max(4, plus + std::max(1, plus / 8));
    const double pas = nombreRond(nombreRond(haut, true) / 4, false);
    const double fin = std::ceil(haut / pas);
    const int marques = int(fin) + 1;
    if (axeNombre->tickCount() != marques)
        axeNombre->setTickCount(marques);
    if (axeNombre->min() != 0 || axeNombre->max() != fin * pas)
        axeNombre->setRange(0, fin * pas);
}
} // namespace

QChart* nouveauGraphiqueMois(const std::array<int, 12>& visites)
{
    auto* serie = new QBarSeries;
    auto* barres = new QBarSet(QStringLiteral("Visites"));
    serie->append(barres);
    serie->setLabelsVisible(true);
    serie->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    // Above the bars, on the chart's background: the theme's light text would not show.
    barres->setLabelColor(QColor(0x30, 0x30, 0x30));
    auto* graphique = new QChart;
    graphique->addSeries(serie);
    graphique->setTitle(QStringLiteral("Visites par mois"));
    graphique->legend()->hide();
    graphique->setAnimationOptions(QChart::NoAnimation);
    QStringList mois;
    const QLocale fr(QLocale::French, QLocale::France);
    for (int m = 1; m <= 12; ++m)
        mois << fr.monthName(m, QLocale::ShortFormat);
    auto* axeMois = new QBarCategoryAxis;
    axeMois->append(mois);
    graphique->addAxis(axeMois, Qt::AlignBottom);
    serie->attachAxis(axeMois);
    auto* axeNombre = new QValueAxis;
    axeNombre->setLabelFormat(QStringLiteral("%d"));
    reglerGraphiqueMois(barres, axeNombre, visites);
    graphique->addAxis(axeNombre, Qt::AlignLeft);
    serie->attachAxis(axeNombre);
    return graphique;
}

// ---------------------------------------------------------------- the window

FrmBilan::FrmBilan(Contexte& c, QWidget* parent) : QDialog(parent), c_(c), jour_(aujourdhui())
{
    setObjectName(QStringLiteral("FrmBilan"));
    setWindowTitle(QStringLiteral("Bilan de l'année"));
    auto* disposition = new QVBoxLayout(this);

    auto* choix = new QHBoxLayout;
    auto* lblAnnee = new QLabel(QStringLiteral("&Année :"), this);
    CboAnnee = new QComboBox(this);
    CboAnnee->setObjectName(QStringLiteral("CboAnnee"));
    // The years a practice looks back on, and those ahead it already books in (the
    // agenda offers this year and the three after).
    for (int a = jour_.year() + 3; a >= jour_.year() - 20; --a)
        CboAnnee->addItem(QString::number(a));
    CboAnnee->setCurrentText(QString::number(jour_.year()));
    lblAnnee->setBuddy(CboAnnee);
    auto* lblMedecin = new QLabel(QStringLiteral("&Médecin :"), this);
    CboMedecin = new QComboBox(this);
    CboMedecin->setObjectName(QStringLiteral("CboMedecin"));
    CboMedecin->addItem(kTous);
    CboMedecin->addItems(c_.medecinsInscrits());
    CboMedecin->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The doctor chosen in the main window, else every doctor.
    if (c_.medecinChoisi()) {
        const int i = CboMedecin->findText(c_.medecinSelectionne(), Qt::MatchFixedString);
        if (i > 0)
            CboMedecin->setCurrentIndex(i);
    }
    lblMedecin->setBuddy(CboMedecin);
    choix->addWidget(lblAnnee);
    choix->addWidget(CboAnnee);
    choix->addSpacing(16);
    choix->addWidget(lblMedecin);
    choix->addWidget(CboMedecin);
    choix->addStretch(1);
    disposition->addLayout(choix);

    LblEtat = new QLabel(this);
    LblEtat->setObjectName(QStringLiteral("LblEtat"));
    LblEtat->setWordWrap(true);
    LblEtat->setTextFormat(Qt::PlainText);
    disposition->addWidget(LblEtat);

    partage_ = new QSplitter(Qt::Vertical, this);
    partage_->setChildrenCollapsible(false);
    TblBilan = new QTableView(partage_);
    TblBilan->setObjectName(QStringLiteral("TblBilan"));
    TblBilan->setModel(&modele_);
    TblBilan->setItemDelegate(new LignesDeTexte(TblBilan));
    TblBilan->setSelectionBehavior(QAbstractItemView::SelectRows);
    TblBilan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TblBilan->setWordWrap(false);
    // Laboratories' long names often differ only at their end: cut in their middle, and
    // read whole in their tooltip.
    TblBilan->setTextElideMode(Qt::ElideMiddle);
    TblBilan->verticalHeader()->hide();
    TblBilan->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lines as high as their text: a practice's laboratories are a long list.
    TblBilan->verticalHeader()->setDefaultSectionSize(TblBilan->fontMetrics().height() + 6);
    // The numbers' columns are sized from their widest text (ajusterColonnes): sized to
    // their contents by the view, every cell of a practice's 2,000 laboratories would be
    // laid out at each reading.
    TblBilan->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 1; i < modele_.columnCount(); ++i)
        TblBilan->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Interactive);
    TblBilan->setMinimumHeight(160);
    GraphiqueMois = new QChartView(partage_);
    GraphiqueMois->setObjectName(QStringLiteral("GraphiqueMois"));
    GraphiqueMois->setRenderHint(QPainter::Antialiasing);
    GraphiqueMois->setMinimumSize(360, 200);
    GraphiqueMois->setChart(nouveauGraphiqueMois({}));
    partage_->addWidget(TblBilan);
    partage_->addWidget(GraphiqueMois);
    partage_->setStretchFactor(0, 3);
    partage_->setStretchFactor(1, 2);
    disposition->addWidget(partage_, 1);

    auto* boutons = new QHBoxLayout;
    CmdImprimer = new QPushButton(QStringLiteral("&Imprimer ou enregistrer en PDF…"), this);
    CmdImprimer->setObjectName(QStringLiteral("CmdImprimer"));
    CmdExporter = new QPushButton(QStringLiteral("E&xporter pour un tableur…"), this);
    CmdExporter->setObjectName(QStringLiteral("CmdExporter"));
    CmdFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    CmdFermer->setObjectName(QStringLiteral("CmdFermer"));
    boutons->addWidget(CmdImprimer);
    boutons->addWidget(CmdExporter);
    boutons->addStretch(1);
    boutons->addWidget(CmdFermer);
    disposition->addLayout(boutons);

    connect(CboAnnee, &QComboBox::currentIndexChanged, this, [this] { relire(); });
    connect(CboMedecin, &QComboBox::currentIndexChanged, this, [this] { relire(); });
    connect(CmdImprimer, &QPushButton::clicked, this, &FrmBilan::imprimer);
    connect(CmdExporter, &QPushButton::clicked, this, &FrmBilan::exporter);
    connect(CmdFermer, &QPushButton::clicked, this, &QDialog::accept);

    // Most of the screen: the table's lines and the chart's bars both readable; never
    // more than the screen, whatever its size.
    if (const QScreen* ecran = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect dispo = ecran->availableGeometry();
        resize(std::min(dispo.width() * 9 / 10, 1400), std::min(dispo.height() * 9 / 10, 900));
    }
    relire();
}

int FrmBilan::annee() const
{
    return CboAnnee->currentText().toInt();
}

QString FrmBilan::medecin() const
{
    return CboMedecin->currentIndex() <= 0 ? QString() : CboMedecin->currentText();
}

void FrmBilan::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The chart beside the table where the window is wide enough for both, under it
    // otherwise.
    partage_->setOrientation(width() >= 1250 ? Qt::Horizontal : Qt::Vertical);
}

void FrmBilan::montrerGraphique()
{
    // The chart shown takes the new months in place: a new one at each choice would be
    // themed and laid out anew, which costs more than the reading of a doctor's year.
    QChart* graphique = GraphiqueMois->chart();
    auto* serie = graphique->series().isEmpty() ? nullptr : qobject_cast<QBarSeries*>(graphique->series().first());
    const auto axes = graphique->axes(Qt::Vertical);
    auto* axeNombre = axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
    if (serie && !serie->barSets().isEmpty() && axeNombre) {
        reglerGraphiqueMois(serie->barSets().first(), axeNombre, mois_);
        return;
    }
    // The view hands the chart it showed back to its caller.
    GraphiqueMois->setChart(nouveauGraphiqueMois(mois_));
    delete graphique;
}

bool FrmBilan::relire()
{
    jour_ = aujourdhui();
    lu_ = false;
    Store* base = c_.base();
    const QString m = medecin();
    const QString an = QString::number(annee());
    std::optional<Store::BilanLu> bilan;
    std::optional<std::array<int, 12>> mois;
    QString erreur;
    {
        // A failed read is said once, as every command's, when the reads are over.
        Lectures lectures(c_);
        const CurseurAttente attente;
        if (base) {
            auto b = base->lireBilan(an, m, jour_);
            if (b.ok()) {
                mois = b->mois;
                bilan = std::move(*b);
            }
        }
    }
    if (!bilan || !mois) {
        // Never an empty table passed off as a year without visits.
        modele_.remplacer({});
        mois_ = {};
        montrerGraphique();
        LblEtat->setText(QStringLiteral("Le bilan n'a pas pu être lu : le tableau et le graphique sont vides pour cette "
                                        "raison. Vérifiez l'accès à la base de données, puis choisissez de nouveau "
                                        "l'année ou le médecin."));
        LblEtat->show();
        CmdImprimer->setEnabled(false);
        CmdExporter->setEnabled(false);
        return false;
    }
    modele_.remplacer(construireBilan(*bilan, m.isEmpty() ? c_.medecinsInscrits() : QStringList{m}));
    ajusterColonnes();
    mois_ = *mois;
    montrerGraphique();
    const auto& lignes = modele_.lignes();
    const int epuises = int(std::count_if(lignes.begin(), lignes.end(), [](const LigneBilan& l) { return l.epuise(); }));
    // The year's visits as the table adds them up; a visit whose month is no month (a
    // text from elsewhere) is in the table but has no bar in the chart, and is said so.
    int visites = 0, dansLeGraphique = 0;
    for (const LigneBilan& l : lignes)
        visites += l.utilisees();
    for (int n : mois_)
        dansLeGraphique += n;
    const QString horsGraphique = visites > dansLeGraphique
                                      ? QStringLiteral(" (dont %1 au mois non valable, hors du graphique)")
                                            .arg(visites - dansLeGraphique)
                                      : QString();
    LblEtat->setText(QStringLiteral("%1 : %2 visite(s) dans l'année%3, %4 laboratoire(s) ; en gras sur fond orangé, "
                                    "les %5 laboratoire(s) qui ont utilisé tous leurs passages.")
                         .arg(titreBilan(annee(), m))
                         .arg(visites)
                         .arg(horsGraphique)
                         .arg(lignes.size())
                         .arg(epuises));
    CmdImprimer->setEnabled(true);
    CmdExporter->setEnabled(true);
    lu_ = true;
    return true;
}

void FrmBilan::imprimer()
{
    if (!lu_)
        return;
    // The chart laid out for the sheet on a scene of its own (the window's is laid out
    // for the screen), drawn at two and a half times its size in pixels: sharp on paper.
    QGraphicsScene scene;
    QChart* graphique = nouveauGraphiqueMois(mois_);
    scene.addItem(graphique);
    const QSizeF taille(720, 280);
    graphique->resize(taille);
    QImage image((taille * 2.5).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        scene.render(&p, QRectF(QPointF(0, 0), taille * 2.5), QRectF(QPointF(0, 0), taille));
    }
    const QString titre = titreBilan(annee(), medecin());
    dialogues().apercuAvantImpression(titre, documentBilan(annee(), medecin(), jour_, modele_.lignes(), image),
                                      QDir(c_.repertoireDonnees()).filePath(nomDeFichier(titre) + QStringLiteral(".pdf")));
}

void FrmBilan::exporter()
{
    if (!lu_)
        return;
    const QString dossier = dialogues().choisirDossier(QStringLiteral("Dossier où écrire le bilan pour un tableur"),
                                                       c_.repertoireDonnees());
    if (dossier.isEmpty())
        return;
    const QString fichier = QDir(dossier).filePath(
        nomDeFichier(QStringLiteral("Bilan %1 - %2").arg(annee()).arg(medecin().isEmpty() ? kTous : medecin())) +
        QStringLiteral(".csv"));
    const QByteArray contenu = csvBilan(modele_.lignes());
    // A file of the user's, where he chose, with his usual rights; written whole or not at all.
    const MasqueDeLUtilisateur masque;
    QSaveFile f(fichier);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size() || !f.commit()) {
        critique(QStringLiteral("Le bilan n'a pas pu être écrit pour le tableur. %1")
                     .arg(expliquerErreur(f.errorString(), fichier)));
        return;
    }
    information(QStringLiteral("Le bilan est écrit dans :\n%1\n\nOuvrez ce fichier avec LibreOffice Calc ou Excel : "
                               "une colonne par rubrique, les accents compris.")
                    .arg(QDir::toNativeSeparators(fichier)));
}

} // namespace calvora
