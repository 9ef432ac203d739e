#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (the targets given,
# or everything).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
bash "$racine/scripts/paquets.sh"
cmake -S "$racine" -B "$racine/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$racine/build" --target "$@"
else
  cmake --build "$racine/build"
fi
