#!/usr/bin/env bash
# Desks posting to one served book at once: starts a private Firebird server
# (scripts/server.sh), makes a new book on it, and runs 1, 2, 4 and 8 desks
# (or the counts given) posting to the same accounts for a fixed time; one
# table row per count: entries per second, conflicts retried, failed, lost
# and doubled entries, and whether the balances came out exact.
#
# Usage: scripts/bench-clients.sh [--mix] [desks ...]
#   --mix                  every fifth operation of a desk changes the amount
#                          of, or undoes, the newest entry of another desk
#   QUORBEL_BENCH_SECONDS  how long each run posts (default 10)
#   QUORBEL_BENCH_DIR      where the server and the book live (default /tmp/quorbel-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${QUORBEL_BENCH_DIR:-/tmp/quorbel-bench}/clients
seconds=${QUORBEL_BENCH_SECONDS:-10}
mix=()
if [ "${1:-}" = --mix ]; then
  mix=(--mix)
  shift
fi
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1 2 4 8)

cd "$root"
[ -f build/build.ninja ] || flock /tmp/quorbel-build.lock cmake -S . -B build -G Ninja
flock /tmp/quorbel-build.lock cmake --build build --target quorbel-makedb quorbel-bench-clients -j 2

rm -rf "$out"
mkdir -p "$out/desk" "$out/home/.config" "$out/home/.cache" "$out/home/.local/share" "$out/home/runtime"
chmod 700 "$out/home/runtime"
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CACHE_HOME="$out/home/.cache" \
       XDG_DATA_HOME="$out/home/.local/share" XDG_RUNTIME_DIR="$out/home/runtime" QT_QPA_PLATFORM=offscreen

scripts/server.sh start "$out/server"
trap 'scripts/server.sh stop "$out/server"' EXIT
set -a
# shellcheck disable=SC1091
. "$out/server/server.env"
set +a
export QUORBEL_SERVER_DATABASE="$out/server/Book.FDB"
build/bin/quorbel-makedb --server "$out/desk"

if [ ${#mix[@]} -gt 0 ]; then
  echo "| desks | seconds | entries | entries/s | amounts changed | undone | conflicts retried | failed | lost | doubled | balances |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
else
  echo "| desks | seconds | entries | entries/s | conflicts retried | failed | lost | doubled | balances |"
  echo "|---|---|---|---|---|---|---|---|---|"
fi
# One of us measures at a time, as one builds at a time.
for n in "${counts[@]}"; do
  flock /tmp/quorbel-build.lock build/bin/quorbel-bench-clients --folder "$out/desk" --clients "$n" --seconds "$seconds" "${mix[@]}" \
    2>>"$out/desks.log"
done
echo "the desks' log (each conflict met, with the statement): $out/desks.log"
