#include "agenda/Bilan.h"

#include "regles/Passages.h"

#include <QBuffer>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace calvora {

std::optional<int> LigneBilan::pourcentage() const
{
    if (!accordees || *accordees <= 0)
        return std::nullopt;
    return int((qint64(utilisees()) * 100 + *accordees / 2) / *accordees);
}

namespace {
// The same text, at once when it is the same characters (texts the store shares between
// the rows that repeat them).
bool memeTexte(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// A name as a server's collation (French, letter case ignored, accents not) compares it,
// near enough to tell one laboratory from another: the same letters however they are
// written (composed or not, full-width), the characters it does not see (a soft
// hyphen, a zero-width joiner) left out, letter case folded.
QString plierCommeLeServeur(const QString& nom)
{
    QString t = nom.normalized(QString::NormalizationForm_KC);
    t.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return plier(t);
}
} // namespace

std::vector<LigneBilan> construireBilan(const Store::BilanLu& lu, const QStringList& medecins)
{
    // One laboratory, or doctor, per name as the store's booking tells them apart.
    const auto cleDe = [&](const QString& nom) { return lu.serveur ? plierCommeLeServeur(nom) : plier(nom); };
    // One line per laboratory (see cleDe); its name as the laboratory's card
    // spells it, else as an allowance row or a visit does. A name is folded once per
    // spelling met, not once per row: a practice's every doctor repeats each name.
    std::vector<LigneBilan> lignes;
    QStringList cles; // the folded names, line by line
    QHash<QString, qsizetype> parCle, parNom;
    parCle.reserve(lu.labos.size() + qsizetype(lu.visites.size()));
    parNom.reserve(2 * (lu.labos.size() + qsizetype(lu.visites.size())));
    // The rows of one laboratory come together as a rule (its allowances were made
    // with it): the name just met is compared before any hash is taken.
    // A name read from a store file comes with its key, when the store gives it: it is
    // not folded again.
    const QString* dernier = nullptr;
    qsizetype ligneDuDernier = 0;
    const auto ligne = [&](const QString& nom, const QString* cleLue = nullptr) -> qsizetype {
        if (dernier && memeTexte(*dernier, nom))
            return ligneDuDernier;
        dernier = &nom;
        if (const auto n = parNom.constFind(nom); n != parNom.constEnd())
            return ligneDuDernier = *n;
        const QString cle = cleLue ? *cleLue : cleDe(nom);
        auto it = parCle.constFind(cle);
        if (it == parCle.constEnd()) {
            it = parCle.insert(cle, qsizetype(lignes.size()));
            lignes.push_back({});
            lignes.back().labo = nom;
            cles << cle;
        }
        parNom.insert(nom, *it);
        return ligneDuDernier = *it;
    };
    const bool clesLues = !lu.serveur && lu.clesLabos.size() == lu.labos.size();
    for (qsizetype i = 0; i < lu.labos.size(); ++i)
        ligne(lu.labos[i], clesLues ? &lu.clesLabos[i] : nullptr);
    // The doctors by rank, and each spelling of a doctor met, to its rank (-1: not one
    // of these doctors).
    QHash<QString, int> rangs, rangParNom;
    for (const QString& m : medecins)
        if (!rangs.contains(cleDe(m.trimmed())))
            rangs.insert(cleDe(m.trimmed()), int(rangs.size()));
    const int nombreMedecins = int(rangs.size());
    // A practice has a few doctors, each spelt one way or two: the spellings met are
    // looked through before any hash is taken, the hash kept for a store with many.
    // A laboratory's rows name the doctors in the same order as the laboratory before
    // it, as a rule: the spelling after the last one met is tried first.
    std::vector<std::pair<QString, int>> vus;
    std::size_t dernierVu = 0;
    const auto rang = [&](const QString& nom) {
        for (std::size_t k = 0; k < vus.size(); ++k) {
            const std::size_t i = (dernierVu + 1 + k) % vus.size();
            if (memeTexte(vus[i].first, nom)) {
                dernierVu = i;
                return vus[i].second;
            }
        }
        auto it = rangParNom.constFind(nom);
        if (it == rangParNom.constEnd()) {
            it = rangParNom.insert(nom, rangs.value(cleDe(nom.trimmed()), -1));
            if (vus.size() < 16) {
                vus.emplace_back(nom, *it);
                dernierVu = vus.size() - 1;
            }
        }
        return *it;
    };
    // Each doctor's allowance for each laboratory: the first row of the pair, as the
    // booking reads it.
    std::vector<const LignePassage*> premieres;
    for (const LignePassage& p : lu.passages) {
        const int m = rang(p.medecin);
        if (m < 0)
            continue;
        const auto i = std::size_t(ligne(p.labo)) * std::size_t(nombreMedecins) + std::size_t(m);
        if (premieres.size() <= i)
            premieres.resize(std::max(i + 1, premieres.size() * 2));
        if (!premieres[i] || p.num < premieres[i]->num)
            premieres[i] = &p;
    }
    for (const auto& v : lu.visites) {
        const auto parSaCle = lu.visitesParCle ? parCle.constFind(v.labo) : parCle.constEnd();
        LigneBilan& l = lignes[std::size_t(parSaCle != parCle.constEnd() ? *parSaCle : ligne(v.labo))];
        l.faites += v.avant;
        l.aVenir += v.total - v.avant;
    }
    // An allowance as the booking reads it (none: a blank text), read once per text the
    // rows share: a practice's allowances are a few numbers, over and over.
    QHash<std::pair<const QChar*, qsizetype>, std::optional<int>> lus;
    const auto accordees = [&](const QString& passage) -> std::optional<int> {
        const auto cle = std::pair(passage.constData(), passage.size());
        auto it = lus.constFind(cle);
        if (it == lus.constEnd())
            it = lus.insert(cle, passage.trimmed().isEmpty() ? std::nullopt
                                                             : std::optional<int>(nombrePassages(passage)));
        return *it;
    };
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        int somme = 0, fixees = 0, refus = 0;
        for (int m = 0; m < nombreMedecins; ++m) {
            const std::size_t k = i * std::size_t(nombreMedecins) + std::size_t(m);
            const LignePassage* p = k < premieres.size() ? premieres[k] : nullptr;
            const std::optional<int> accordee = p ? accordees(p->passage) : std::nullopt;
            if (!accordee)
                continue;
            const int n = *accordee;
            ++fixees;
            somme += n;
            if (n == 0)
                ++refus;
        }
        if (fixees > 0)
            lignes[i].accordees = somme;
        lignes[i].refuse = nombreMedecins > 0 && refus == nombreMedecins;
    }
    const auto groupe = [](const LigneBilan& l) { return l.accordees && *l.accordees > 0 ? 0 : l.refuse ? 1 : 2; };
    std::vector<std::size_t> ordre(lignes.size());
    for (std::size_t i = 0; i < ordre.size(); ++i)
        ordre[i] = i;
    std::sort(ordre.begin(), ordre.end(), [&](std::size_t i, std::size_t j) {
        const LigneBilan &a = lignes[i], &b = lignes[j];
        const int ga = groupe(a), gb = groupe(b);
        if (ga != gb)
            return ga < gb;
        if (ga == 0) {
            // used/allowance compared without rounding: a.u / a.p > b.u / b.p.
            const qint64 x = qint64(a.utilisees()) * *b.accordees, y = qint64(b.utilisees()) * *a.accordees;
            if (x != y)
                return x > y;
        }
        if (a.utilisees() != b.utilisees())
            return a.utilisees() > b.utilisees();
        return cles[qsizetype(i)] < cles[qsizetype(j)];
    });
    std::vector<LigneBilan> triees;
    triees.reserve(lignes.size());
    for (std::size_t i : ordre)
        triees.push_back(std::move(lignes[i]));
    return triees;
}

QStringList entetesBilan()
{
    return {QStringLiteral("Laboratoire"), QStringLiteral("Visites faites"), QStringLiteral("Visites à venir"),
            QStringLiteral("Passages accordés"), QStringLiteral("Utilisés"), QStringLiteral("Refusé")};
}

QStringList cellulesBilan(const LigneBilan& l)
{
    const auto p = l.pourcentage();
    return {l.labo,
            QString::number(l.faites),
            QString::number(l.aVenir),
            l.accordees ? QString::number(*l.accordees) : QStringLiteral("non fixé"),
            p ? QStringLiteral("%1 %").arg(*p) : QString(),
            l.refuse ? QStringLiteral("oui") : QString()};
}

namespace {
QString champCsv(QString t)
{
    // A name typed by whoever filled the card ("=HYPERLINK(…)", "+33 …", "@…") would be
    // taken by the spreadsheet for a formula and run: it is kept as text, behind an
    // apostrophe, as spreadsheets mark a text themselves.
    if (!t.isEmpty() && QStringView(u"=+-@\t\r").contains(t.front()))
        t.prepend(QLatin1Char('\''));
    if (!t.contains(QLatin1Char(';')) && !t.contains(QLatin1Char('"')) && !t.contains(QLatin1Char('\n')) &&
        !t.contains(QLatin1Char('\r')))
        return t;
    return QLatin1Char('"') + QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QByteArray ligneCsv(const QStringList& champs)
{
    QStringList r;
    for (const QString& c : champs)
        r << champCsv(c);
    return r.join(QLatin1Char(';')).toUtf8() + "\r\n";
}
} // namespace

QByteArray csvBilan(const std::vector<LigneBilan>& lignes)
{
    QByteArray r = "\xEF\xBB\xBF";
    r += ligneCsv(entetesBilan());
    for (const LigneBilan& l : lignes) {
        // Numbers as numbers (the percentage without its sign), so that a spreadsheet
        // adds them up; no allowance is an empty cell.
        const auto p = l.pourcentage();
        r += ligneCsv({l.labo, QString::number(l.faites), QString::number(l.aVenir),
                       l.accordees ? QString::number(*l.accordees) : QString(), p ? QString::number(*p) : QString(),
                       l.refuse ? QStringLiteral("oui") : QStringLiteral("non")});
    }
    return r;
}

QString titreBilan(int annee, const QString& medecin)
{
    return QStringLiteral("Bilan de l'année %1 - %2")
        .arg(annee)
        .arg(medecin.isEmpty() ? QStringLiteral("tous les médecins") : medecin);
}

QString documentBilan(int annee, const QString& medecin, const QDate& jour, const std::vector<LigneBilan>& lignes,
                      const QImage& graphique)
{
    const auto html = [](const QString& t) { return t.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); };
    QString h = QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 10pt\"><h2>%1</h2>")
                    .arg(html(titreBilan(annee, medecin)));
    h += QStringLiteral("<p><i>Établi le %1. Visites faites : avant ce jour ; à venir : ce jour et après. En gras : "
                        "laboratoires qui ont utilisé tous leurs passages de l'année.</i></p>")
             .arg(QLocale(QLocale::French, QLocale::France).toString(jour, QStringLiteral("d MMMM yyyy")));
    if (!graphique.isNull()) {
        QByteArray png;
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        graphique.save(&tampon, "PNG");
        h += QStringLiteral("<h3>Visites par mois</h3><p><img src=\"data:image/png;base64,%1\" width=\"%2\"></p>")
                 .arg(QString::fromLatin1(png.toBase64()))
                 .arg(640);
    }
    h += QStringLiteral("<h3>Laboratoires</h3>");
    if (lignes.empty()) {
        h += QStringLiteral("<p>Aucun laboratoire.</p>");
    } else {
        static const QList<int> largeurs = {40, 12, 12, 13, 11, 12};
        const QStringList entetes = entetesBilan();
        h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\"><thead><tr>");
        for (qsizetype i = 0; i < entetes.size(); ++i)
            h += QStringLiteral("<th align=\"left\" width=\"%1%\">%2</th>").arg(largeurs.value(i)).arg(html(entetes[i]));
        h += QStringLiteral("</tr></thead>");
        for (const LigneBilan& l : lignes) {
            h += l.epuise() ? QStringLiteral("<tr bgcolor=\"#fde2b8\">") : QStringLiteral("<tr>");
            for (const QString& c : cellulesBilan(l)) {
                // An empty cell holds a space, as in the other sheets.
                const QString t = c.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : html(c);
                h += l.epuise() ? QStringLiteral("<td><b>%1</b></td>").arg(t) : QStringLiteral("<td>%1</td>").arg(t);
            }
            h += QStringLiteral("</tr>");
        }
        h += QStringLiteral("</table>");
    }
    return h + QStringLiteral("<p style=\"font-size: 8pt\">Calvora - gestion de la visite médicale</p></body></html>");
}

} // namespace calvora
