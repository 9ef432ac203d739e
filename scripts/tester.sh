#!/usr/bin/env bash
# Builds and runs every test, headless; then the store's tests again, both engines, under
# the leak checker (the server's results and connections are freed by hand).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
bash "$racine/scripts/construire.sh"
export QT_QPA_PLATFORM=offscreen
cd "$racine/build"
ctest --output-on-failure -j2

# The leak checker only replaces the allocator at link time: the objects are the same.
fuites="$racine/build-fuites"
cmake -S "$racine" -B "$fuites" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=leak >/dev/null
cmake --build "$fuites" --target tests_logique
# Not the Access reader: its child runs under a memory limit the checker cannot live with.
LSAN_OPTIONS=exitcode=23 "$fuites/tests/tests_logique" \
  --gtest_filter='StoreTest.*:Serveur.*:ServeurMuet.*:Historiques.*:Journal.*:-Serveur.MiradeEnLigneDeCommande' --gtest_brief=1
