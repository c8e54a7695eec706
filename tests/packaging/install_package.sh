#!/usr/bin/env bash
# Packs the current build as a .deb, installs it, runs it as a normal user
# with a fresh home, checks that user's own books, then purges the package
# and every package its installation pulled in.
# Usage: install_package.sh <build folder> [sanitized|shipped]. Exit 77: this
# machine cannot install packages (not root, no apt-get/dpkg/setpriv) or
# already has quorbel installed, which the test leaves alone, or the build is
# a sanitizer build (its programs report the Firebird client's kept memory
# when run outside the suite's suppressions; nobody ships them).
set -euo pipefail
build=$(cd "$1" && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
[ "${2:-shipped}" = shipped ] || skip "a sanitizer build is not packed"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in apt-get dpkg dpkg-query setpriv cpack; do
  command -v "$tool" >/dev/null || skip "no $tool on this machine"
done
user=nobody
id -u "$user" >/dev/null 2>&1 || skip "no user $user to run the program as"

# One installation at a time on this machine, whichever build runs it.
exec 9>/tmp/quorbel-package-install.lock
flock -w 600 9 || { echo "FAIL: another installation test holds the lock"; exit 1; }
dpkg-query -W -f='${Status}' quorbel 2>/dev/null | grep -q "installed" &&
  skip "quorbel is installed on this machine already; the test does not touch it"

work=$(mktemp -d /tmp/quorbel-install-test.XXXXXX)
chmod 755 "$work"
program_pid=""
installed=0
fail() { echo "FAIL: $*"; exit 1; }
cleanup() {
  set +e
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  if [ "$installed" -eq 1 ]; then
    dpkg-query -W -f='${Package}\n' | sort >"$work/after.txt"
    pulled=$(comm -13 "$work/before.txt" "$work/after.txt" | grep -vx quorbel)
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y -q quorbel $pulled >/dev/null
    [ -e /usr/share/quorbel ] && echo "FAIL: /usr/share/quorbel left behind" && status=1
  fi
  rm -rf "$work"
}
status=0
trap 'code=$?; cleanup; exit $(( code ? code : status ))' EXIT

echo "Packing $build"
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/packages/quorbel_*.deb)

dpkg-query -W -f='${Package}\n' | sort >"$work/before.txt"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "$deb" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
for f in /usr/bin/quorbel /usr/bin/quorbel-report /usr/bin/quorbel-makedb /usr/share/quorbel/Database.FDB \
         /usr/share/quorbel/Demo/Database.FDB /usr/share/applications/quorbel.desktop \
         /usr/share/icons/hicolor/scalable/apps/quorbel.svg /usr/share/man/man1/quorbel-report.1.gz \
         /usr/share/quorbel/manual/index.html /usr/share/quorbel/manual/new-transaction.html \
         /usr/share/quorbel/manual/bank-statements.html; do
  [ -f "$f" ] || fail "the package did not install $f"
done
# The manual page leads to the manual.
zcat /usr/share/man/man1/quorbel.1.gz | grep -q /usr/share/quorbel/manual/index.html ||
  fail "man quorbel does not name the manual"

# A fresh home the user owns, as a desktop login gives it.
home="$work/home"
mkdir -p "$home/runtime" "$home/.config/Vistrel"
printf '[General]\nShowDemoDBMeg=0\n' >"$home/.config/Vistrel/Quorbel.conf"
chmod 700 "$home/runtime"
chown -R "$user" "$home"
# setpriv and env exec the program: it runs in this very process, so its pid
# is $! and signals reach it.
as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups
         env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
books="$home/.local/share/Quorbel"

echo "quorbel-report --demo as $user"
"${as_user[@]}" /usr/bin/quorbel-report --demo --report accounts --output "$home/accounts.pdf" || fail "quorbel-report --demo"
head -c 5 "$home/accounts.pdf" | grep -q '%PDF-' || fail "quorbel-report wrote no PDF"

mode() { stat -c '%a %U' "$1"; }
[ "$(mode "$books")" = "700 $user" ] || fail "$books is $(mode "$books")"
for f in Database.FDB Demo/Database.FDB Deployment.ini; do
  [ "$(mode "$books/$f")" = "600 $user" ] || fail "$books/$f is $(mode "$books/$f" 2>&1)"
done
cmp -s /usr/share/quorbel/Database.FDB "$books/Database.FDB" || fail "the user's book is not the shipped empty book"

echo "quorbel as $user"
"${as_user[@]}" /usr/bin/quorbel >"$work/program.log" 2>&1 &
program_pid=$!
# The data module has opened the user's book once the settings file, whose
# defaults are read from the book, is written.
for _ in $(seq 1 100); do
  grep -q '^TransSmrySelectedCat=[0-9]' "$books/Settings.ini" 2>/dev/null && break
  kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log"; fail "quorbel ended before it opened the book"; }
  sleep 0.2
done
grep -q '^TransSmrySelectedCat=[0-9]' "$books/Settings.ini" 2>/dev/null || fail "quorbel did not open $books/Database.FDB"
grep -q "Opening the book $books/Database.FDB" "$books/quorbel.log" || fail "the log names another book"
kill -TERM "$program_pid"
wait "$program_pid" || fail "quorbel ended with $? after SIGTERM"
program_pid=""

# Root can write the package's folders; its books still go to its own home.
root_home="$work/root-home"
mkdir -p "$root_home"
env -i PATH=/usr/bin:/bin HOME="$root_home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  /usr/bin/quorbel-report --report accounts --output "$root_home/accounts.pdf" >/dev/null || fail "quorbel-report as root"
[ -f "$root_home/.local/share/Quorbel/Database.FDB" ] || fail "root's books are not in its own folder"

# The shipped files are as the package brought them, and nothing was added
# beside them; the user's are theirs.
dpkg --verify quorbel || fail "files of the package changed"
for f in /usr/bin/Database.FDB /usr/bin/Deployment.ini /usr/bin/Settings.ini /usr/share/quorbel/Deployment.ini \
         /usr/share/quorbel/Settings.ini; do
  [ ! -e "$f" ] || fail "$f was written"
done
[ -z "$(find "$books" ! -user "$user")" ] || fail "files in $books not owned by $user"
echo "PASS: installed, ran as $user from $books, files and permissions as expected"
