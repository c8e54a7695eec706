#!/usr/bin/env bash
# Builds everything and runs the whole test suite; fails when a test fails
# or when no test ran.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build
ctest --output-on-failure --no-tests=error -j 2
