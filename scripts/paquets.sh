#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing: what building and running the three
# programs needs; with --tests, also what the tests need (throwaway database and calendar
# servers, a display and a window manager, a desktop keyring, readers of the files the
# program writes).
set -euo pipefail
paquets=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n qt6-charts-dev qtkeychain-qt6-dev
  libsqlite3-dev mdbtools-dev libpq-dev libical-dev)
if [ "${1:-}" = "--tests" ]; then
  paquets+=(libgtest-dev postgresql radicale python3-caldav python3-icalendar python3-odf poppler-utils xvfb metacity x11-utils
    dbus-daemon gnome-keyring libsecret-tools)
fi
manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if [ ${#manquants[@]} -gt 0 ]; then
  echo "Installation des paquets : ${manquants[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${manquants[@]}"
fi
