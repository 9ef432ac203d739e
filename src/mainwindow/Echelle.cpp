#include "mainwindow/Echelle.h"

#include <QRegularExpression>


#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <vector>
#include <QToolButton>

namespace calvora {

double tailleDePolice(double points, double echelleY, bool ecranLarge)
{
    if (!ecranLarge)
        return points;
    if (points > 10)
        points *= echelleY;
    return points < 11 ? 11 : points;
}

namespace {
// Twips to pixels at 96 dots per inch.
int pixels(int twips)
{
    return twips / 15;
}

void taillePolice(QWidget* w, double points)
{
    QFont f = w->font();
    f.setPointSizeF(points);
    w->setFont(f);
}

// A height that does not follow the scale; never smaller than the control needs for
// its text in the font of this screen, even when it is empty for now (a month's name
// shown later).
void hauteurFixe(QWidget* w, int twips)
{
    const QMargins m = w->contentsMargins();
    w->setFixedHeight(std::max({pixels(twips), w->sizeHint().height(), w->fontMetrics().height() + m.top() + m.bottom() + 2}));
}
} // namespace

void appliquerReglePolices(QWidget* racine, double echelleY)
{
    // Every control from its own size as drawn: the new sizes are all worked out
    // before any is set, since a control takes its container's font.
    std::vector<std::pair<QWidget*, double>> tailles;
    for (QWidget* w : racine->findChildren<QWidget*>()) {
        const double points = w->font().pointSizeF();
        if (points > 0)
            tailles.emplace_back(w, tailleDePolice(points, echelleY, true));
    }
    for (const auto& [w, points] : tailles)
        taillePolice(w, points);
}

void Mise_A_Echelle(QWidget& f, double echelleX, double echelleY)
{
    if (f.isMinimized())
        return;
    // The window's controls by their names: the pages own them.
    const auto c = [&f](const char* nom) {
        auto* w = f.findChild<QWidget*>(QLatin1String(nom));
        Q_ASSERT(w);
        return w;
    };
    const auto tous = [&](std::initializer_list<const char*> noms) {
        QList<QWidget*> r;
        for (const char* n : noms)
            r << c(n);
        return r;
    };
    const QScreen* ecran = f.screen();
    const bool large = ecran && ecran->geometry().width() > pixels(12000);
    if (large)
        appliquerReglePolices(&f, echelleY);
    for (QWidget* w : tous({"CboLs", "CboLh", "CboDs", "CboDh", "CboPrPr", "Lblversion"}))
        taillePolice(w, 8);
    // The toolbar never scrolls: on a narrow screen the version line goes on two lines
    // rather than past the window's edge.
    if (auto* version = qobject_cast<QLabel*>(c("Lblversion"))) {
        version->setWordWrap(true);
        version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    taillePolice(c("LblMed"), c("LblMed")->font().pointSizeF() * echelleY);
    for (QWidget* w : tous({"CmdRV", "CmdEnr", "CmdEnrPr", "CmdAjoutePr", "CmdRetirePr", "CmdAnn", "CmdListeQuitte",
                            "CmdTH", "LblH", "LblS"}))
        hauteurFixe(w, 300);
    hauteurFixe(c("CmdConnaitre"), 615);
    hauteurFixe(c("PctMenu"), 630);
    for (QWidget* w : tous({"LblMois", "TextVM_0", "TxtTel_1", "TxtTel_2"}))
        hauteurFixe(w, 260);
    for (QWidget* w : tous({"LblPass", "LblDateRV", "LblListe"}))
        hauteurFixe(w, 255);
    installerMarqueFocus(f);
    // The list column is as wide as its longest caption in the font of this screen.
    const QFontMetrics fm(c("LblRVJ")->font());
    c("colonneListes")
        ->setFixedWidth(std::max(int(250 * std::min(echelleX, 1.3)),
                                 fm.horizontalAdvance(QStringLiteral("  Rendez-vous du jour : 00/00/0000")) + 24));
}

namespace {
constexpr int kEpaisseurMarque = 3;

// The ring: a child of the focused control's parent (it moves and scrolls with it),
// just outside the control, drawn over its neighbours, never in the way of the mouse.
class AnneauFocus : public QWidget {
public:
    explicit AnneauFocus(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("marqueFocus"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void suivre(QWidget* cible)
    {
        if (cible_)
            cible_->removeEventFilter(this);
        cible_ = cible;
        if (!cible || !cible->parentWidget() || cible->isWindow()) {
            hide();
            return;
        }
        if (parentWidget() != cible->parentWidget())
            setParent(cible->parentWidget());
        cible->installEventFilter(this);
        placer();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == cible_) {
            switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                placer();
                break;
            case QEvent::ParentChange:
                suivre(cible_);
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(o, e);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), couleurMarqueFocus());
    }

private:
    void placer()
    {
        if (!cible_ || !cible_->isVisible()) {
            hide();
            return;
        }
        const QRect r = cible_->geometry().adjusted(-kEpaisseurMarque, -kEpaisseurMarque, kEpaisseurMarque,
                                                    kEpaisseurMarque);
        setGeometry(r);
        setMask(QRegion(rect()) - QRegion(rect().adjusted(kEpaisseurMarque, kEpaisseurMarque, -kEpaisseurMarque,
                                                          -kEpaisseurMarque)));
        show();
        raise();
    }
    QPointer<QWidget> cible_;
};

class MarqueFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            switch (static_cast<QFocusEvent*>(e)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                // A splitter would take the ring for one of its panes.
                if (w->isWindow() || !w->parentWidget() || w->parentWidget()->inherits("QSplitter")) {
                    if (anneau_)
                        anneau_->suivre(nullptr);
                    break;
                }
                if (!anneau_)
                    anneau_ = new AnneauFocus(w->parentWidget());
                anneau_->suivre(w);
                break;
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
                // The focus coming back to the window keeps the mark where it was.
                break;
            default:
                if (anneau_)
                    anneau_->suivre(nullptr);
            }
        }
        return false;
    }

private:
    QPointer<AnneauFocus> anneau_;
};
} // namespace

QColor couleurMarqueFocus()
{
    return QColor(230, 110, 0);
}

void installerMarqueFocus(QWidget& fenetre)
{
    if (fenetre.findChild<QObject*>(QStringLiteral("filtreMarqueFocus"), Qt::FindDirectChildrenOnly))
        return;
    auto* filtre = new MarqueFocus(&fenetre);
    filtre->setObjectName(QStringLiteral("filtreMarqueFocus"));
    qApp->installEventFilter(filtre);
}

Bulle::Bulle(QWidget* cible, const QString& texte)
    // Centred on its control, it lies under the pointer: the pointer goes through it to
    // the control (otherwise the control would get Leave, hide it, and get Enter again
    // 200 ms later, for ever), and it never takes the focus.
    : QLabel(texte, cible,
             Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                 Qt::WindowDoesNotAcceptFocus),
      cible_(cible),
      attente_(new QTimer(this)), duree_(new QTimer(this))
{
    setObjectName(QStringLiteral("Bulle"));
    setStyleSheet(QStringLiteral("QLabel#Bulle { background: rgb(160, 20, 20); color: white; border: 1px solid "
                                 "rgb(110, 10, 10); border-radius: 6px; padding: 4px 8px; }"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMaximumWidth(200);
    // Shown even when the window is not the active one.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    attente_->setSingleShot(true);
    attente_->setInterval(200);
    duree_->setSingleShot(true);
    duree_->setInterval(5000);
    connect(attente_, &QTimer::timeout, this, &Bulle::montrer);
    connect(duree_, &QTimer::timeout, this, &QWidget::hide);
    cible->installEventFilter(this);
}

Bulle* Bulle::attacher(QWidget* cible, const QString& texte)
{
    // Attaching again replaces nothing but the text: one balloon per control.
    if (auto* deja = cible->findChild<Bulle*>(QString(), Qt::FindDirectChildrenOnly)) {
        deja->setText(texte);
        return deja;
    }
    return new Bulle(cible, texte);
}

void Bulle::montrer()
{
    // A word-wrapped label left to choose its own width picks a narrow one and breaks
    // each line into words. The balloon is as wide as its longest line, so that its lines
    // are the text's own, within the 200 pixels it may take: a line too long for them is
    // written a little smaller rather than broken.
    const QStringList lignes = text().split(QRegularExpression(QStringLiteral("\r?\n")));
    const int cadre = 2 * (8 + 1) + 2; // padding and border of the style sheet, and rounding
    QFont police = font();
    const auto largeurDe = [&](const QFont& p) {
        const QFontMetrics fm(p);
        int l = 0;
        for (const QString& ligne : lignes)
            l = std::max(l, fm.horizontalAdvance(ligne));
        return l + cadre;
    };
    while (largeurDe(police) > maximumWidth() && police.pointSizeF() > 6)
        police.setPointSizeF(police.pointSizeF() - 0.5);
    setFont(police);
    const int largeur = std::min(largeurDe(police), maximumWidth());
    setMinimumWidth(largeur);
    resize(largeur, heightForWidth(largeur));
    const QPoint centre = cible_->mapToGlobal(cible_->rect().center());
    move(centre - QPoint(width() / 2, height() / 2));
    show();
    raise();
    duree_->start();
}

bool Bulle::eventFilter(QObject* o, QEvent* e)
{
    if (o == cible_) {
        switch (e->type()) {
        case QEvent::Enter:
            attente_->start();
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            attente_->stop();
            duree_->stop();
            hide();
            break;
        case QEvent::ToolTip:
            return true; // the balloon replaces the plain tooltip
        default:
            break;
        }
    }
    return QLabel::eventFilter(o, e);
}

void attacherBulles(QWidget& f)
{
    // Two lines each, a carriage return and a line feed between them.
    const struct { const char* nom; const char* l1; const char* l2; } bulles[] = {
        {"menu_0", "Ajouter un", " médecin"},    {"menu_1", "Ajouter un", " laboratoire"},
        {"menu_2", "Paramètres", " de l'agenda"}, {"menu_3", "Quitter", "le programme"},
        {"menu_4", "Maintenance", "et options"}, {"CmdRL_VM", "Recherche du Laboratoire", "à partir du nom du Délégué Médical"},
    };
    for (const auto& b : bulles)
        if (auto* w = f.findChild<QWidget*>(QLatin1String(b.nom)))
            Bulle::attacher(w, QString::fromUtf8(b.l1) + QStringLiteral("\r\n") + QString::fromUtf8(b.l2));
}

} // namespace calvora
