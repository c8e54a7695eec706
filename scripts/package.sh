#!/usr/bin/env bash
# Builds the program and packs it as a Debian package,
# build/packages/quorbel_<version>_<architecture>.deb, checked by lintian.
# Install it with: apt install ./build/packages/quorbel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
rm -f build/packages/quorbel_*.deb
cpack --config build/CPackConfig.cmake -B build/packages
deb=$(ls build/packages/quorbel_*.deb)
lintian --fail-on error --info "$deb"
echo "$deb"
