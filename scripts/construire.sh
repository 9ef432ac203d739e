#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (the targets given,
# or everything). CALVORA_TESTS=OFF builds the programs without the tests, and installs
# only what the programs need.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
essais="${CALVORA_TESTS:-ON}"
if [ "$essais" = ON ]; then
  bash "$racine/scripts/paquets.sh" --tests
else
  bash "$racine/scripts/paquets.sh"
fi
cmake -S "$racine" -B "$racine/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVORA_TESTS="$essais" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$racine/build" --target "$@"
else
  cmake --build "$racine/build"
fi
