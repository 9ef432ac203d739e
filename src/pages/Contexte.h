#pragma once
// What the main window lends its pages: the store and the data folder, those of the
// store in use, looked up at each use (the maintenance commands replace or switch them),
// the preferences, the doctor and the laboratory chosen in the list column, and the
// reporting of failed store reads and writes. Pages know this interface, never the
// window or one another.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace calvora {

class Store;
struct Preferences;

class Contexte {
public:
    virtual ~Contexte() = default;

    // The store in use; null before the start has opened it.
    virtual Store* base() const = 0;
    virtual Preferences& preferences() = 0;
    // Rewrites Vs.ini, saying so when it cannot be written.
    virtual void enregistrerPreferences() = 0;
    virtual QString repertoireDonnees() const = 0;
    virtual QString fichierDonnees(const QString& nom) const = 0;
    // Reports a store write that failed.
    virtual void signalerErreurBase() = 0;
    // A write made here is done: every view follows it by the path that brings them
    // another workstation's writes (the rows read again and compared by number).
    virtual void baseModifiee() = 0;
    // A safety copy of the store before a command that removes or replaces data; false
    // (after saying so) when none could be made, and the command then does nothing.
    virtual bool sauvegarderAvant() = 0;
    // The same copy for a write that checks before it changes anything (a laboratory
    // renamed or deleted): made by the store under its write lock once the write is
    // certain, so that a refused one makes none. Empty on a server. When the copy
    // fails, *erreur says why and the write is not made; say it with
    // signalerSauvegardeManquee once the store is let go.
    virtual std::function<bool()> copieAvantEcriture(QString* erreur) = 0;
    virtual void signalerSauvegardeManquee(const QString& erreur) = 0;
    // Takes the focus away from every visible box.
    virtual void rendreFocus() = 0;
    // The tab strip: numero 1 to 3, and the tab shown.
    virtual void afficherOnglet(int numero) = 0;
    virtual int ongletCourant() const = 0;
    // The parent of the windows a page opens.
    virtual QWidget* fenetre() = 0;

    // The chosen lines of the list column, trimmed ("" when none), and the doctor's line
    // as listed (the doctor's file names are made from it).
    virtual QString medecinSelectionne() const = 0;
    virtual QString laboSelectionne() const = 0;
    virtual QString ligneMedecin() const = 0;
    virtual bool medecinChoisi() const = 0;
    virtual bool laboChoisi() const = 0;
    // The row number of the laboratory chosen: what a write to it goes by, its name
    // being what the user reads and another workstation may change.
    virtual std::optional<qint64> numLaboSelectionne() const = 0;
    // Every listed doctor and laboratory, in the lists' order, trimmed.
    virtual QStringList medecinsInscrits() const = 0;
    virtual QStringList labosInscrits() const = 0;

private:
    friend class Lectures;
    int profondeurLectures_ = 0;
};

// One user command's reads of the store. A read that failed is reported once, when
// the outermost command ends, like a failed write; a command that needs its reads to
// decide stops early by asking echec().
class Lectures {
public:
    explicit Lectures(Contexte& c);
    ~Lectures();
    bool echec() const;
    Lectures(const Lectures&) = delete;
    Lectures& operator=(const Lectures&) = delete;

private:
    Contexte& c_;
    int avant_;
};

} // namespace calvora
