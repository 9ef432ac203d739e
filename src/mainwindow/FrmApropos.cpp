/*
 * Builds the "A propos" dialog: a gradient caption panel holding the program's name, version and
 * date, two link labels with the author's site and mail address, and a close button. The dialog
 * filters mouse events on both labels and on the panel. A move underlines the label under the
 * pointer and clears the other one, and a press hands that label's address to confierAuBureau. The
 * flags Lien1 and Lien2 record which label is underlined, so repeated moves over one label change
 * no font.
 */
#include "mainwindow/FrmApropos.h"

#include "common/Dialogues.h"
#include "mainwindow/FrmLabo.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace calvora {

QUrl adresseSiteAuteur()
{
    return QUrl(kSiteAuteur);
}

// With avecSujet the address carries a subject query; the label click passes false, so it gets the
// plain form.
QUrl adresseCourrielAuteur(bool avecSujet)
{
    return QUrl(QStringLiteral("mailto:") + kCourrielAuteur +
                (avecSujet ? QStringLiteral("?Subject=A propos de Calvora  ") : QStringLiteral(" ")));
}

namespace {
// The caption panel across the window, drawn as a gradient.
class PanneauDegrade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The gradient is rebuilt from rect() at every paint, so it always runs diagonally corner
        // to corner, from dark blue to pale blue, whatever the dialog's size.
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(45, 95, 139));
        g.setColorAt(1, QColor(222, 235, 250));
        p.fillRect(rect(), g);
    }
};
} // namespace

FrmApropos::FrmApropos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmApropos"));
    setWindowTitle(QStringLiteral("A propos de Calvora"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    Panel = new PanneauDegrade(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    // Tracking makes the panel get MouseMove with no button held; those moves clear both
    // underlines once the pointer leaves the labels.
    Panel->setMouseTracking(true);
    racine->addWidget(Panel);
    auto* g = new QGridLayout(Panel);
    g->setContentsMargins(18, 14, 18, 14);

    auto* image = new QLabel(Panel);
    image->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(64, 64));
    // The large icon spans rows 0 to 2 of the first column, beside the name, the version and the
    // date.
    g->addWidget(image, 0, 0, 3, 1, Qt::AlignTop);
    Label4 = new QLabel(QStringLiteral("Calvora"), Panel);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(QFont(QStringLiteral("Arial Black"), 22, QFont::Black));
    Label4->setStyleSheet(QStringLiteral("color: white;"));
    g->addWidget(Label4, 0, 1);
    Lblversion = new QLabel(Panel);
    Lblversion->setObjectName(QStringLiteral("Lblversion"));
    Lblversion->setFont(QFont(QStringLiteral("Times New Roman"), 12));
    Lblversion->setStyleSheet(QStringLiteral("color: white;"));
    g->addWidget(Lblversion, 1, 1);
    Label3 = new QLabel(QStringLiteral("Mars 2014"), Panel);
    Label3->setObjectName(QStringLiteral("Label3"));
    g->addWidget(Label3, 2, 1);

    Label1 = new QLabel(kSiteAuteur, Panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(kCourrielAuteur, Panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto* petite1 = new QLabel(Panel);
    petite1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(16, 16));
    auto* petite2 = new QLabel(Panel);
    petite2->setPixmap(style()->standardIcon(QStyle::SP_DialogOkButton).pixmap(16, 16));
    g->addWidget(petite1, 3, 0, Qt::AlignRight);
    g->addWidget(Label1, 3, 1);
    g->addWidget(petite2, 4, 0, Qt::AlignRight);
    g->addWidget(Label2, 4, 1);
    for (QLabel* l : {Label1, Label2}) {
        l->setMouseTracking(true);
        // Each label is watched by the dialog itself; eventFilter tells them apart by pointer.
        l->installEventFilter(this);
        l->setStyleSheet(QStringLiteral("color: #102a4c;"));
    }
    Panel->installEventFilter(this);

    GlyphButton1 = new QPushButton(QStringLiteral("x"), Panel);
    GlyphButton1->setObjectName(QStringLiteral("GlyphButton1"));
    QFont fx = GlyphButton1->font();
    fx.setBold(true);
    GlyphButton1->setFont(fx);
    GlyphButton1->setFixedSize(28, 24);
    g->addWidget(GlyphButton1, 0, 2, Qt::AlignTop | Qt::AlignRight);
    // Accepting is the only way out offered besides the window's own close.
    connect(GlyphButton1, &QPushButton::clicked, this, &QDialog::accept);

    // Out of sight: holds the focus so that no visible control shows a focus mark.
    cmdf = new QPushButton(this);
    cmdf->setGeometry(-500, -500, 10, 10);
    // Not auto-default, so holding the focus does not make it the button that Enter presses.
    cmdf->setAutoDefault(false);

    Lblversion->setText(texteVersion());
    resize(420, 230);
}

void FrmApropos::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Set after the base show, and again at every show, since showing can move the focus to the
    // first visible control.
    cmdf->setFocus();
}

void FrmApropos::souligner(QLabel* l, bool oui)
{
    QFont f = l->font();
    f.setUnderline(oui);
    l->setFont(f);
}

// Trace: from Label1 onto Label2, Lien2 is false, so Label2 is underlined, Label1 cleared and
// Lien2 set; Lien1 drops to false. Later moves on Label2 change nothing. A move on the panel
// clears both. The pointing cursor, once set, stays on its label.
void FrmApropos::survoler(QWidget* w)
{
    if (w == Label1) {
        if (!Lien1) {
            Label1->setCursor(Qt::PointingHandCursor);
            souligner(Label1, true);
            souligner(Label2, false);
            Lien1 = true;
        }
        Lien2 = false;
    } else if (w == Label2) {
        if (!Lien2) {
            Label2->setCursor(Qt::PointingHandCursor);
            souligner(Label2, true);
            souligner(Label1, false);
            Lien2 = true;
        }
        Lien1 = false;
    } else if (w == Panel) {
        souligner(Label1, false);
        souligner(Label2, false);
        Lien1 = Lien2 = false;
    }
}

bool FrmApropos::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseMove) {
        // The cast holds because the filter is installed only on Label1, Label2 and Panel, all
        // widgets.
        survoler(static_cast<QWidget*>(o));
        // A label does not take the move: left alone, it would go on to the panel,
        // which would clear the underline just set.
        if (o == Label1 || o == Label2)
            return true;
    }
    else if (e->type() == QEvent::MouseButtonPress && o == Label1)
        confierAuBureau(adresseSiteAuteur());
    else if (e->type() == QEvent::MouseButtonPress && o == Label2)
        confierAuBureau(adresseCourrielAuteur(false));
    // Presses go on to the base filter after the address is handed over, so the label still
    // receives them.
    return QDialog::eventFilter(o, e);
}

} // namespace calvora
