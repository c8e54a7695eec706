#!/usr/bin/env bash
# Times the program on large books: builds the timing programs, makes the
# books that are missing (10,000, 100,000 and 1,000,000 journal entries unless
# sizes are given) and writes one table per book. Books and tables stay
# outside the tree, in $QUORBEL_BENCH_DIR (default /tmp/quorbel-bench); a book
# is made for the day it is made on, so delete it to time a fresh one.
#
# Usage: scripts/bench.sh [entries ...]     e.g. scripts/bench.sh 1000000
#   QUORBEL_BENCH_RUNS    timed runs per figure (default 11)
#   QUORBEL_BENCH_STARTS  real starts of the program under Xvfb per book (default 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${QUORBEL_BENCH_DIR:-/tmp/quorbel-bench}
runs=${QUORBEL_BENCH_RUNS:-11}
starts=${QUORBEL_BENCH_STARTS:-5}
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10000 100000 1000000)

cd "$root"
# One build at a time on this machine.
[ -f build/build.ninja ] || flock /tmp/quorbel-build.lock cmake -S . -B build -G Ninja
flock /tmp/quorbel-build.lock cmake --build build --target quorbel quorbel-bench-book quorbel-bench quorbel-bench-sql -j 2
# The real start needs Xlib, Xvfb and xdotool (apt-get install libx11-dev xvfb xdotool).
realstart=yes
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null \
   || ! flock /tmp/quorbel-build.lock cmake --build build --target quorbel-bench-start -j 2; then
  realstart=
  echo "bench.sh: no Xlib, xvfb-run or xdotool: the real start is not timed." >&2
fi

# A private home: the program writes its per-user store and a desktop launcher.
home="$out/home"
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
       XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen

for n in "${sizes[@]}"; do
  book="$out/book-$n"
  if [ ! -f "$book/Database.FDB" ]; then
    rm -rf "$book"
    nice -n 10 build/bin/quorbel-bench-book --entries "$n" --folder "$book" --check
  fi
  # One of us measures at a time, as one builds at a time.
  flock /tmp/quorbel-build.lock build/bin/quorbel-bench --book "$book" --runs "$runs" --plans --output "$out/results-$n.md" \
    2> >(grep -v -e 'propagateSizeHints' -e 'systemTrayWindowChanged' >&2)
  # The real start of the program on a virtual X display: as the book is,
  # and as a book made before the stored totals starts the first time.
  for kind in ${realstart:+"" --without-totals}; do
    flock /tmp/quorbel-build.lock env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/quorbel-bench-start \
      --program build/bin/quorbel --book "$book" --runs "$starts" $kind --output "$out/results-$n.md" \
      2> >(grep -v -e 'propagateSizeHints' -e 'systemTrayWindowChanged' >&2)
  done
  echo "table: $out/results-$n.md"
done
