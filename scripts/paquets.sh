#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail
paquets=(g++ cmake ninja-build qt6-base-dev qt6-translations-l10n libsqlite3-dev libgtest-dev mdbtools-dev libpq-dev postgresql pkg-config python3-icalendar poppler-utils qt6-charts-dev qtkeychain-qt6-dev radicale python3-odf xvfb metacity x11-utils dbus-daemon gnome-keyring libsecret-tools)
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
