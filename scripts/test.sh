#!/usr/bin/env bash
# Builds everything and runs the whole test suite; fails when a test fails
# or when no test ran.
#   --sanitize  builds into ./build-sanitize with AddressSanitizer and
#               UndefinedBehaviorSanitizer and runs the suite there; what
#               they find fails the run (scripts/sanitize/ explains each
#               suppression).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--sanitize" ]; then
  "$(pwd)/scripts/deps.sh"
  suppressions="$(pwd)/scripts/sanitize"
  # Also for the build: it runs the book maker to make the tests' template.
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_init_order=1"
  export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="suppressions=$suppressions/ubsan.supp:print_stacktrace=1:halt_on_error=1"
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORBEL_SANITIZE=ON >/dev/null
  cmake --build build-sanitize -j 2
  cd build-sanitize
  ctest --output-on-failure --no-tests=error -j 2 --timeout 600
  exit 0
fi

scripts/build.sh
cd build
ctest --output-on-failure --no-tests=error -j 2
