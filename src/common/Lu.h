#pragma once
// What a read gives back: the value read, or why it could not be read. There is no
// value_or on purpose: a file that could not be read must never pass for an empty one,
// so every caller looks at ok() and says erreur() to the user, or stops, before it uses
// the value (and before it writes anything built from it).
#include <QString>
#include <utility>
#include <variant>

namespace calvora {

// A read that failed: the French sentence the user is to be told (see
// messageLectureImpossible).
struct EchecLecture {
    QString message;
};

template <class T>
class [[nodiscard]] Lu {
public:
    Lu(T valeur) : etat_(std::in_place_index<0>, std::move(valeur)) {}
    Lu(EchecLecture echec) : etat_(std::in_place_index<1>, std::move(echec)) {}

    bool ok() const { return etat_.index() == 0; }
    // The value; reading it after a failure throws (std::bad_variant_access) rather
    // than give an empty one.
    const T& operator*() const& { return std::get<0>(etat_); }
    T& operator*() & { return std::get<0>(etat_); }
    // Moved out by value, not referred to: `for (x : *base->visitesJour(...))` keeps the
    // rows alive for the loop, where a reference would outlive the Lu it points into.
    T operator*() && { return std::get<0>(std::move(etat_)); }
    const T* operator->() const { return &std::get<0>(etat_); }
    T* operator->() { return &std::get<0>(etat_); }
    // The sentence for the user; empty when the read succeeded.
    QString erreur() const { return ok() ? QString() : std::get<1>(etat_).message; }
    // The failure, to hand on as the failure of a read built on this one.
    EchecLecture echec() const { return {erreur()}; }

private:
    std::variant<T, EchecLecture> etat_;
};

} // namespace calvora
