#!/usr/bin/env bash
# The password kept in a desktop keyring: a session bus and GNOME's keyring (a Secret
# Service), started here for a scratch home and unlocked, then the keyring's tests of
# TESTS, which read the password back with secret-tool (a tool the program does not
# use). Usage: trousseau.sh TESTS
set -euo pipefail
tests=$1
for outil in dbus-run-session dbus-send gnome-keyring-daemon secret-tool; do
  command -v "$outil" >/dev/null || { echo "$outil absent : essai sauté"; exit 77; }
done
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
export HOME="$travail/maison" XDG_DATA_HOME="$travail/maison/donnees" XDG_CONFIG_HOME="$travail/maison/config"
export XDG_RUNTIME_DIR="$travail/session"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset CALVORA_SANS_TROUSSEAU
# Within the bus's session: the keyring made and unlocked with a password on its input,
# the tests run, the keyring stopped with the session.
dbus-run-session -- bash -c '
  set -euo pipefail
  printf %s "trousseau des essais" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
  trousseau=$!
  trap "kill $trousseau 2>/dev/null || true" EXIT
  # Until this keyring holds the bus name: a Secret Service call made before would have
  # the bus start another keyring daemon of its own (D-Bus activation), one this script
  # did not unlock, and the two race for the name.
  proprietaire() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
  }
  for _ in $(seq 200); do
    proprietaire && break
    kill -0 $trousseau 2>/dev/null || break
    sleep 0.1
  done
  proprietaire || { echo "trousseau des essais absent du bus de session" >&2; exit 1; }
  secret-tool search --all essai essai >/dev/null 2>&1 || true
  CALVORA_TROUSSEAU_ESSAI=1 QT_QPA_PLATFORM=offscreen "$1" --gtest_filter="Trousseau.*"
' trousseau "$tests"
