#!/usr/bin/env bash
# Builds the .deb, installs it with apt-get as a practice would, and starts the
# installed program offscreen as an ordinary user (Quarvel --verifier answers every
# first-run message with its default button): its files must land in that user's
# folders, not in the program's.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
cd "$racine/build"
rm -f calvora_*.deb
cpack -G DEB > /dev/null
paquet="$(ls "$racine"/build/calvora_*.deb)"
utilisateur=calvora-essai
# The machine is left as it was found: the package removed and the trial account (with
# its home folder) deleted, whether the check passes or fails. A package or an account
# that was there before the check is left in place.
deja_installe=""
dpkg-query -W -f='${Status}' calvora 2> /dev/null | grep -q "install ok installed" && deja_installe=1
compte_cree=""
nettoyer() {
  $sudo rm -rf /tmp/calvora-essai-run
  [ -n "$compte_cree" ] && $sudo userdel -r "$utilisateur" > /dev/null 2>&1 || true
  [ -z "$deja_installe" ] && DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq calvora > /dev/null 2>&1 || true
}
trap nettoyer EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$paquet" > /dev/null
if ! id "$utilisateur" > /dev/null 2>&1; then
  $sudo useradd -m "$utilisateur"
  compte_cree=1
fi
maison="$(getent passwd "$utilisateur" | cut -d: -f6)"
$sudo rm -rf "$maison/.config/Calvora" "$maison/.local/share/Calvora"
$sudo runuser -u "$utilisateur" -- env -i HOME="$maison" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR=/tmp/calvora-essai-run calvora --verifier
for f in "$maison/.config/Calvora/CheminBase.cfg" "$maison/.config/Calvora/Vs.ini" \
         "$maison/.local/share/Calvora/Quarvel.mdb"; do
  $sudo test -f "$f" || { echo "Fichier attendu absent : $f"; exit 1; }
done
if ls /usr/lib/calvora | grep -qv -e '^Quarvel$' -e '^Fendrel$' -e '^Mirade$' -e '^calvora-jet$' -e '^Copie de Quarvel.mdb$'; then
  echo "Le programme installé a écrit dans son propre répertoire :"; ls /usr/lib/calvora; exit 1
fi
# The account's own folders are its alone: their files' names say whom the practice sees.
for d in "$maison/.config/Calvora" "$maison/.local/share/Calvora"; do
  droits="$($sudo stat -c %a "$d")"
  [ "$droits" = 700 ] || { echo "Le dossier $d est en $droits, pas en 700"; exit 1; }
done
# The version the package manager shows is the one the About window writes.
version="$(dpkg-query -W -f='${Version}' calvora)"
[[ "$version" =~ ^[1-9][0-9]*\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)$ ]] ||
  { echo "La version du paquet, $version, n'est pas écrite comme dans la fenêtre A propos"; exit 1; }
grep -q '^Name=Calvora$' /usr/share/applications/calvora.desktop
grep -q '^Exec=/usr/lib/calvora/Mirade$' /usr/share/applications/calvora-import.desktop
# The import tool, installed, works on the account's own store.
$sudo runuser -u "$utilisateur" -- env -i HOME="$maison" PATH=/usr/bin:/bin calvora-import --dossier |
  grep -q "$maison/.local/share/Calvora/Quarvel.mdb" || { echo "calvora-import ne travaille pas sur la base de l'utilisateur"; exit 1; }
echo "Paquet vérifié : $(basename "$paquet")"
