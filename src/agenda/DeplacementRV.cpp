/*
 * Moves a visit to another day, and checks whether a visit put back by an undo may stand on its
 * day. deplacerRendezVous reads the visit by its number and takes the day given or asks for one.
 * It then applies the day's refusals (refusDuJour) and the day's capacity (journeePleine), and
 * asks for a time when the practice books times. Finally it loops on the store's move, which
 * checks everything again and may need the user's consent to go past the year's allowance.
 * refusPourRemettre runs the same day checks, then looks for a duplicate and the allowance, for an
 * undone visit. ajouterActionDeplacer wires the command onto a list.
 */
#include "agenda/DeplacementRV.h"

#include "agenda/Calendrier.h"
#include "agenda/Dates.h"
#include "agenda/FrmHeure.h"
#include "agenda/ListesRV.h"
#include "common/Dialogues.h"
#include "common/FichierTexte.h"
#include "pages/Contexte.h"
#include "regles/Passages.h"
#include "store/Preferences.h"

#include <QAbstractItemView>
#include <QAction>

namespace calvora {

namespace {

// Two-digit day and month, e.g. 5 March 2024 gives "05/03/2024".
QString dateTexte(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate dateDe(const LigneVisite& v)
{
    // A field that does not read as a number gives 0, and 31/02 does not exist: both give an
    // invalid date, which every caller tests.
    return QDate(v.an.trimmed().toInt(), v.mois.trimmed().toInt(), v.jour.trimmed().toInt());
}

// The doctor's line as the list shows it, which names his files; the chosen one's when
// it is he (the lists show the chosen doctor's visits).
QString ligneDuMedecin(Contexte& c, const QString& medecin)
{
    // The names are compared after plier on both sides, so the chosen doctor gets the context's
    // own line.
    if (plier(c.medecinSelectionne()) == plier(medecin.trimmed()))
        return c.ligneMedecin();
    // Any other doctor gets two spaces before his trimmed name.
    return QStringLiteral("  ") + medecin.trimmed();
}

// The title stays the program's own except for a refused laboratory.
struct RefusDuJour {
    QString texte;
    QString titre = kTitreProgramme;
};

// A refused laboratory, a public holiday, the doctor's absence: what a booking refuses
// on that day, in its words. Nothing when the day may have the visit; *lu false when
// what decides could not be read (nothing is then moved or put back).
std::optional<RefusDuJour> refusDuJour(Contexte& c, const LigneVisite& v, const QDate& jour, bool* lu)
{
    *lu = true;
    const auto p = c.base()->passage(v.labo, v.medecin);
    // A failed read refuses nothing but clears *lu, so the caller moves nothing.
    if (!p.ok()) {
        *lu = false;
        return std::nullopt;
    }
    // A missing record or an empty passage text is read as "0"; a count of zero refuses the
    // laboratory under its own title.
    if (nombrePassages(*p && !(*p)->passage.isEmpty() ? (*p)->passage : QStringLiteral("0")) == 0)
        return RefusDuJour{messageLaboRefuse(v.labo, v.medecin), QStringLiteral("Laboratoire refusé")};
    // Each holiday entry starts with its ddMM key and carries its name after it. For example, 14
    // July gives "1407" and the text after the fourth character names the holiday.
    const QString cle = jour.toString(QStringLiteral("ddMM"));
    for (const QString& e : Jours_Feries(QString::number(jour.year())).split(QLatin1Char(';')))
        if (e.left(4) == cle)
            return RefusDuJour{messageJourFerie(dateTexte(jour), e.mid(4))};
    const auto absences = lireLignesSiPresent(c.fichierDonnees(nomFichierAbsences(ligneDuMedecin(c, v.medecin))));
    // This failure is reported here, unlike the passage read above.
    if (!absences.ok()) {
        critique(absences.erreur());
        *lu = false;
        return std::nullopt;
    }
    // The lines are joined without a separator and searched for the day's text.
    if (absences->join(QString()).contains(texteJour(jour)))
        return RefusDuJour{QStringLiteral("%1 est absent le %2 : choisissez un autre jour.").arg(v.medecin, dateTexte(jour))};
    return std::nullopt;
}

// Whether the day holds as many representatives as the doctor receives that weekday
// (the grid's gold), the visit moved left out.
bool journeePleine(Contexte& c, const LigneVisite& v, const QDate& jour, qint64 sauf, bool* lu)
{
    *lu = true;
    const auto cap = lireLignesSiPresent(c.fichierDonnees(nomFichierPlafonds(ligneDuMedecin(c, v.medecin))));
    // With no ceiling file or an empty one, the day is never full and *lu stays true; only the
    // first line is read.
    if (!cap.ok() || cap->isEmpty())
        return false;
    const auto visites = c.base()->visitesMedecinDuJour(v.medecin, jour);
    if (!visites.ok()) {
        *lu = false;
        return false;
    }
    std::int16_t n = 0;
    for (const LigneVisite& l : *visites)
        n += l.num != sauf ? 1 : 0;
    // The weekday is passed as the first character of its label.
    return Maximum_Atteint(lirePlafonds(cap->first()), libelleJour(jour)[0], n);
}

} // namespace

QAction* ajouterActionDeplacer(QAbstractItemView* liste, std::function<void()> faire)
{
    auto* a = new QAction(QStringLiteral("Déplacer le rendez-vous…"), liste);
    a->setObjectName(QStringLiteral("ActDeplacer"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // With WidgetShortcut, Ctrl+D acts only while the list has the focus; ActionsContextMenu makes
    // the right-click menu list the view's actions.
    a->setShortcutContext(Qt::WidgetShortcut);
    liste->addAction(a);
    liste->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The list is the receiver, so the connection ends with the list.
    QObject::connect(a, &QAction::triggered, liste, std::move(faire));
    return a;
}

bool deplacerRendezVous(Contexte& c, qint64 num, const std::optional<QDate>& vers)
{
    Store* base = c.base();
    if (!base)
        return false;
    // Kept alive through every read below, so that echec() can stop the move after any failed
    // read.
    Lectures lectures(c);
    const auto lue = base->visiteParNum(num);
    if (!lue.ok())
        return false;
    if (!*lue) {
        // The visit is gone: baseModifiee refreshes the lists that still showed it.
        information(kRendezVousDisparu);
        c.baseModifiee();
        return false;
    }
    const LigneVisite vue = **lue;
    const QDate depuis = dateDe(vue);
    QDate jour;
    if (vers) {
        jour = *vers;
    } else {
        // The dialog opens on the stored day, or on today when that day is invalid.
        const auto choisi = dialogues().choisirDate(
            QStringLiteral("Déplacer le rendez-vous"),
            QStringLiteral("Nouveau jour du rendez-vous de %1 avec %2 (aujourd'hui le %3) :")
                .arg(vue.labo, vue.medecin, depuis.isValid() ? dateTexte(depuis) : texteDateVisite(vue)),
            depuis.isValid() ? depuis : QDate::currentDate());
        if (!choisi)
            return false;
        jour = *choisi;
    }
    // The same day is refused unless times are booked, since the time alone may then change.
    if (!jour.isValid() || (jour == depuis && !c.preferences().optionHeure))
        return false;
    bool lu = true;
    if (const auto refus = refusDuJour(c, vue, jour, &lu)) {
        critique(refus->texte, refus->titre);
        return false;
    }
    if (!lu || lectures.echec())
        return false;
    // The visit's own number is passed so it is not counted on its new day.
    const bool pleine = journeePleine(c, vue, jour, num, &lu);
    if (!lu)
        return false;
    // A full day is only a warning: the user may go on.
    if (pleine) {
        information(QStringLiteral("Le nombre maximum de visiteurs est atteint pour cette journée !"));
        if (!question(QStringLiteral("Voulez-vous quand même déplacer ce RV ?")))
            return false;
    }
    LigneVisite nouvelle = vue;
    nouvelle.jour = jour.toString(QStringLiteral("dd"));
    nouvelle.mois = jour.toString(QStringLiteral("MM"));
    nouvelle.an = QString::number(jour.year());
    if (c.preferences().optionHeure) {
        // The window reads the day's times when it is built; a failed read stops the move before
        // it is shown.
        FrmHeure fenetre(*base, vue.medecin, nouvelle.jour, nouvelle.mois, nouvelle.an, c.fenetre());
        if (lectures.echec())
            return false;
        fenetre.exec();
        nouvelle.heure = fenetre.HeureRV;
    }
    // Nothing changed, for example the same day chosen and the same time kept: nothing is written.
    if (nouvelle.jour == vue.jour && nouvelle.mois == vue.mois && nouvelle.an == vue.an && nouvelle.heure == vue.heure)
        return false;
    // The checks are made again under the write lock; the allowance asked once, as for a
    // booking: the user agrees to go past it, then the move is tried again.
    int accepte = -1;
    // Each pass is one write attempt. The callback accepts a count n up to the one the user
    // already agreed to. accepte starts at -1, so the first pass checks every count, and a later
    // count above the agreed one asks again.
    for (;;) {
        // The visit as read is passed, so the store can tell that another workstation changed it
        // (Changee) or removed it (Disparue).
        const auto r = base->deplacerVisite(num, vue, nouvelle, [&](int n, const QString& p) {
            return n <= accepte || !messagePassages(n, p, vue.labo, nouvelle.an);
        });
        switch (r.etat) {
        case Store::Deplacement::Etat::Deplacee:
            c.baseModifiee();
            return true;
        case Store::Deplacement::Etat::Disparue:
        case Store::Deplacement::Etat::Changee:
            information(QStringLiteral("Ce rendez-vous a été supprimé ou modifié sur un autre poste depuis qu'il est "
                                       "affiché : il n'a pas été déplacé.\n\nLes listes vont être mises à jour ; "
                                       "choisissez-le de nouveau."));
            c.baseModifiee();
            return false;
        case Store::Deplacement::Etat::Doublon:
            critique(messageDoublon(vue.labo, vue.medecin, dateTexte(jour)));
            return false;
        case Store::Deplacement::Etat::Erreur:
            c.signalerErreurBase();
            return false;
        case Store::Deplacement::Etat::Refusee:
            information(*messagePassages(r.nombre, r.passage, vue.labo, nouvelle.an));
            if (!question(QStringLiteral("Voulez-vous quand même déplacer ce RV ?")))
                return false;
            // Remembers the count agreed to, then the loop tries the write again.
            accepte = r.nombre;
            break;
        }
    }
}

std::optional<QString> refusPourRemettre(Contexte& c, const LigneVisite& v, bool seule)
{
    if (!seule)
        return std::nullopt;
    const QDate jour = dateDe(v);
    if (!jour.isValid())
        return std::nullopt;
    bool lu = true;
    if (const auto refus = refusDuJour(c, v, jour, &lu))
        return refus->texte;
    if (!lu)
        return QStringLiteral("Les règles du jour n'ont pas pu être lues : rien n'a été annulé.");
    if (journeePleine(c, v, jour, v.num, &lu))
        return QStringLiteral("Le nombre maximum de visiteurs est atteint pour cette journée !");
    const auto deja = c.base()->visiteExiste(v);
    if (deja.ok() && *deja)
        return messageDoublon(v.labo, v.medecin, dateTexte(jour));
    // The count and the allowance read here, and the duplicate test above, are checked for failure
    // together on the next lines.
    const auto n = c.base()->compterVisitesLaboMedecinAn(v.labo, v.medecin, v.an);
    const auto p = c.base()->passage(v.labo, v.medecin);
    if (!n.ok() || !p.ok() || !deja.ok())
        return QStringLiteral("Les règles du jour n'ont pas pu être lues : rien n'a été annulé.");
    // A visit put back is one more of the year's: the allowance must leave room for it.
    if (const auto m = messagePassages(*n, *p ? (*p)->passage : QString(), v.labo, v.an))
        return *m;
    return std::nullopt;
}

} // namespace calvora
