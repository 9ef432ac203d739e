#!/usr/bin/env bash
# Builds and starts Quarvel from its own program directory, build/bin, which holds the
# executable and the shipped empty store (installed as Quarvel.mdb at the first start).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
CALVORA_TESTS=OFF bash "$racine/scripts/construire.sh" Quarvel Fendrel Mirade calvora-jet copie_vide
echo "Les données de cette copie sont dans $racine/build/bin (voir CheminBase.cfg) :"
echo "ne supprimez pas build/ sans les avoir copiées ailleurs (menu Options du programme)."
exec "$racine/build/bin/Quarvel"
