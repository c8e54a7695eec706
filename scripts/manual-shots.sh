#!/usr/bin/env bash
# Takes the manual's pictures again from the program as built: runs the
# window shooters on the demo book under a virtual display and copies the
# pictures the manual names into manual/pictures. Run it after a window
# changed, look at the pictures, and commit them.
# Usage: scripts/manual-shots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
flock /tmp/quorbel-build.lock cmake --build "$build" --target shoot_manual shoot_windows shoot_import
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private home, as the tests have, and one language for every picture.
mkdir -p "$work/home/runtime" "$work/shots"
chmod 700 "$work/home/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
       XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/home/runtime" LANG=en_US.UTF-8
unset QT_QPA_PLATFORM LC_ALL
for shooter in shoot_manual shoot_windows shoot_import; do
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/$shooter" "$work/shots" >"$work/$shooter.log" 2>&1 ||
    { cat "$work/$shooter.log"; echo "manual-shots.sh: $shooter failed" >&2; exit 1; }
done

# The manual's name of each picture, and the shooter's.
while read -r name shot; do
  [ -f "$work/shots/$shot.png" ] || { echo "manual-shots.sh: no $shot.png from the shooters" >&2; exit 1; }
  cp "$work/shots/$shot.png" "manual/pictures/$name.png"
done <<'PICTURES'
main-window main-window
transactions-view transactions-view
toolbar-reports toolbar-reports
debtors-creditors debtors-creditors
new-transaction new-transaction
new-transaction-transfer new-transaction-transfer
new-transaction-tax-payment new-transaction-tax-payment
accounts-manager accounts-manager
new-account new-account
accounts-report accounts-report
report-preview report-preview
demo-prompt demo-prompt
splash frmSplash
login login
categories frmCategories
new-cheque frmNewCheque
update-cheque frmUpdateCheque
new-debcre frmNewDebCre
debcre-transaction frmDebCreTransaction
ledger-journal frmLedgerExport
history frmHistory
preferences frmPreferences
transactions-report frmTransSmryReport
cash-flow-report frmIncExpReport
import-statement ImportStatement-decided
csv-mapping ImportStatement-CsvMapping
transactions-reconciled TransactionsSummary-reconciled
PICTURES
echo "manual/pictures: $(ls manual/pictures | wc -l) pictures"
