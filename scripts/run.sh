#!/usr/bin/env bash
# Builds the program, creates the database files beside it when they are
# missing (existing files are never touched) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/bin/quorbel-makedb build/bin
cd build/bin
exec ./quorbel "$@"
