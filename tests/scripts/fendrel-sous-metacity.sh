#!/usr/bin/env bash
# Fendrel's window under a real window manager that honours the window's requests
# (metacity, of the GNOME family): it may be moved and closed, never minimised or
# maximised. Usage: fendrel-sous-metacity.sh FENDREL STORE_FILE
set -euo pipefail
fendrel=$1
base=$2
for outil in Xvfb metacity xprop; do
  command -v "$outil" >/dev/null || { echo "$outil absent : essai sauté"; exit 77; }
done
travail=$(mktemp -d)
pids=()
finir() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$travail"; }
trap finir EXIT

# The tool works on the store its CheminBase.cfg names, beside a copy of the program.
cp "$fendrel" "$travail/Fendrel"
cp "$base" "$travail/Quarvel.mdb"
printf '%s\r\n' "$travail" >"$travail/CheminBase.cfg"

Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$travail/ecran" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$travail/ecran" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$travail/ecran")"
metacity --replace >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
(cd "$travail" && QT_QPA_PLATFORM=xcb ./Fendrel >/dev/null 2>&1) &
pids+=($!)

actions=""
for _ in $(seq 100); do
  fenetre=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | head -1 || true)
  if [ -n "$fenetre" ]; then
    actions=$(xprop -id "$fenetre" _NET_WM_ALLOWED_ACTIONS 2>/dev/null || true)
    titre=$(xprop -id "$fenetre" _NET_WM_NAME 2>/dev/null || true)
    case "$actions" in *ACTION_CLOSE*) break ;; esac
  fi
  sleep 0.1
done
echo "fenêtre : ${titre:-aucune}"
echo "$actions"
case "$titre" in *"Utilitaire de maintenance de la Base Quarvel"*) ;; *) echo "ÉCHEC : la fenêtre de Fendrel n'est pas venue"; exit 1 ;; esac
case "$actions" in *ACTION_CLOSE*) ;; *) echo "ÉCHEC : la fenêtre ne peut pas être fermée"; exit 1 ;; esac
case "$actions" in *MINIMIZE*|*MAXIMIZE*) echo "ÉCHEC : la fenêtre peut être réduite ou agrandie"; exit 1 ;; esac
echo "ok"
