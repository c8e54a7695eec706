#!/usr/bin/env bash
# Packs the current build as a .deb, installs it, runs it as a normal user
# with a fresh home, checks that user's own books, then purges the package
# and every package its installation pulled in.
# Usage: install_package.sh <build folder> [sanitized|shipped]. Exit 77: this
# machine cannot install packages (not root, no apt-get/dpkg/setpriv) or
# has a quorbel this test did not install, which it leaves alone, or the
# build is a sanitizer build (its programs report the Firebird client's kept
# memory when run outside the suite's suppressions; nobody ships them).
# The test cleans up however it ends: a trap on exit, TERM, INT and HUP, and,
# for a run killed outright (CTest's timeout kills the whole process tree
# with SIGKILL), a record of the installation in /var/lib/quorbel-install-test
# that the next run finds: it removes what that run installed before it
# starts.
set -euo pipefail
# The package lists are compared sorted, also with lists a run under another
# locale wrote.
export LC_ALL=C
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

state=/var/lib/quorbel-install-test
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"; }
# dpkg knows quorbel: installed, or any part of an installation cut short.
known() {
  local status
  status=$(dpkg-query -W -f='${Status}' quorbel 2>/dev/null) || return 1
  [ -n "$status" ] && [ "${status##* }" != not-installed ]
}
# One installation of the package: when dpkg wrote its file list, and what
# files it holds.
installation() {
  local info=/var/lib/dpkg/info/quorbel
  echo "$(stat -c %Y "$info.list" 2>/dev/null) $(md5sum <"$info.md5sums" 2>/dev/null | cut -d' ' -f1)"
}
# Ends what a run left running: the program it started, found by the home
# the run gave it.
end_programs_of() {
  local process exe
  for process in /proc/[0-9]*; do
    exe=$(readlink "$process/exe" 2>/dev/null) || continue
    case "$exe" in /usr/bin/quorbel | "/usr/bin/quorbel (deleted)") ;; *) continue ;; esac
    tr '\0' '\n' <"$process/environ" 2>/dev/null | grep -qxF "HOME=$1/home" && kill -KILL "${process#/proc/}" 2>/dev/null
  done
  return 0
}
# Purges quorbel and what its installation pulled in: the packages added
# since `before` that nothing else needs any more (apt's autoremove list), so
# a package someone installed meanwhile, or one it needs, stays. Removes the
# record only once all of it is gone.
purge_installation() {
  local before=$1 pulled
  # An installation cut short leaves dpkg's journal or half-configured
  # packages, and apt asking for this first.
  if [ -n "$(ls -A /var/lib/dpkg/updates 2>/dev/null)$(dpkg --audit 2>/dev/null)" ]; then
    DEBIAN_FRONTEND=noninteractive dpkg --configure -a >/dev/null 2>&1 || true
  fi
  # apt refuses a package whose unpacking was cut short; dpkg removes it.
  if known; then
    apt_get purge -y -q quorbel >/dev/null 2>&1 ||
      dpkg --purge --force-remove-reinstreq quorbel >/dev/null || return 1
  fi
  pulled=$(comm -12 <(dpkg-query -W -f='${Package}\n' | sort | comm -13 "$before" -) \
                    <(apt-get -s autoremove 2>/dev/null | awk '/^Remv /{print $2}' | sort))
  if [ -n "$pulled" ]; then
    # shellcheck disable=SC2086 # one word per package
    apt_get purge -y -q $pulled >/dev/null || return 1
  fi
  ! known && [ ! -e /usr/share/quorbel ] || return 1
  rm -rf "$state"
}

if [ -d "$state" ]; then
  left=$(cat "$state/work" 2>/dev/null || true)
  case "$left" in /tmp/quorbel-install-test.*) end_programs_of "$left"; rm -rf "$left" ;; esac
  # A run that had begun to install wrote the package list first. The
  # quorbel dpkg knows is the one that run installed: the same installation,
  # or, when the run was killed before it could write that down, one left
  # half installed or installed after the list was written.
  ours=0
  if [ -e "$state/before.txt" ]; then
    ours=1
    recorded=$(cat "$state/installation" 2>/dev/null || true)
    if known; then
      if [ -n "$recorded" ]; then
        [ "$recorded" = "$(installation)" ] || ours=0
      elif [ "$(dpkg-query -W -f='${Status}' quorbel)" = "install ok installed" ]; then
        [ /var/lib/dpkg/info/quorbel.list -nt "$state/before.txt" ] || ours=0
      fi
    fi
  fi
  if [ "$ours" -eq 1 ]; then
    echo "Removing what an earlier run of this test installed (it was ended before its clean-up)"
    purge_installation "$state/before.txt" || { echo "FAIL: could not remove what an earlier run installed"; exit 1; }
  else
    # Nothing installed by that run, or installed since by someone else.
    rm -rf "$state"
  fi
fi
known && skip "quorbel is installed on this machine already, not by this test; the test does not touch it"

work=$(mktemp -d /tmp/quorbel-install-test.XXXXXX)
chmod 755 "$work"
mkdir -p "$state"
echo "$work" >"$state/work"
program_pid=""
installing=0
fail() { echo "FAIL: $*"; exit 1; }
cleanup() {
  set +e
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  if [ "$installing" -eq 1 ]; then
    purge_installation "$state/before.txt" || { echo "FAIL: quorbel or what it pulled in left behind"; status=1; }
  else
    rm -rf "$state"
  fi
  rm -rf "$work"
}
status=0
trap 'code=$?; cleanup; exit $(( code ? code : status ))' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

echo "Packing $build"
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/packages/quorbel_*.deb)

# Written down before anything is installed, so whatever ends this run, the
# next one knows what to remove.
dpkg-query -W -f='${Package}\n' | sort >"$state/before.txt"
installing=1
apt_get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
installation >"$state/installation"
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
# Without the lock: a program left running would keep the next run waiting.
"${as_user[@]}" /usr/bin/quorbel >"$work/program.log" 2>&1 9>&- &
program_pid=$!
# The data module has opened the user's book once the settings file, whose
# defaults are read from the book, is written.
for _ in $(seq 1 300); do
  grep -q '^TransSmrySelectedCat=[0-9]' "$books/Settings.ini" 2>/dev/null && break
  kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log"; fail "quorbel ended before it opened the book"; }
  sleep 0.2
done
grep -q '^TransSmrySelectedCat=[0-9]' "$books/Settings.ini" 2>/dev/null || fail "quorbel did not open $books/Database.FDB"
grep -q "Opening the book $books/Database.FDB" "$books/quorbel.log" || fail "the log names another book"
kill -TERM "$program_pid"
for _ in $(seq 1 300); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && { cat "$work/program.log"; fail "quorbel still runs 30 s after SIGTERM"; }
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
