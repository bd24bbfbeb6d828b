#!/usr/bin/env bash
# The run command: installs what is missing, builds, creates the demo working
# directory demo/ (embedded database, station file, printers mapped to files)
# and starts the server in it.
#   --fresh     start from a new demo database
#   --evening   once the server runs, play the demo evening (tools/demo_evening.txt)
#               through the tablet tool: orders, kitchen tickets, bills paid in
#               cash and by card, tips; the tickets and receipts land in
#               demo/kueche.txt, demo/bar.txt and demo/bondrucker.txt, the
#               e-receipt of table 11 in demo/ebon/ (uploaded when demo/tablinker.conf
#               names an SFTP account with the ebon.* keys)
# The card-terminal simulator (build/tools/zvt_terminal) runs beside the
# server on 127.0.0.1:20007, where the demo station file points; what it
# receives, sends and prints goes to demo/ec_simulator.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
fresh=""
evening=""
for a in "$@"; do
  case "$a" in
    --fresh) fresh="--fresh" ;;
    --evening) evening=1 ;;
    *) echo "run-demo: unknown option $a" >&2; exit 2 ;;
  esac
done
bash scripts/build.sh
./build/tools/make_demo demo $fresh
cd demo
# The server starts the signing-service stand-in signhost from the working
# directory or from PATH.
export PATH="$PWD/../build/tools:$PATH"
../build/tools/zvt_terminal --port 20007 > ec_simulator.txt 2>&1 &
terminal=$!
trap 'kill -TERM $terminal 2>/dev/null' EXIT
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  echo "run-demo: no display, running headless; the trace goes to this terminal (Ctrl+C ends)."
fi
if [ -z "$evening" ]; then
  ../build/app/tablinker
  exit $?
fi
../build/app/tablinker &
server=$!
trap 'kill -TERM $server 2>/dev/null; wait $server' INT TERM
sleep 3
../build/tools/tablet korvex.fdb --file ../tools/demo_evening.txt --pause 700 --wait 120
# The last bills print once their signatures are back (signhost answers,
# the service-result poll queues the print order, the job queue prints).
sleep 5
for f in bar.txt kueche.txt bondrucker.txt; do
  [ -f "$f" ] || continue
  echo "===== demo/$f ====="
  iconv -f CP437 -t UTF-8 "$f" | tr -d '\r'
done
echo "===== the card terminal's printer (demo/ec_simulator.txt) ====="
grep -a '^EC-Simulator Druck ' ec_simulator.txt | sed 's/^EC-Simulator Druck //' | iconv -f CP1252 -t UTF-8 || true
if [ -f ebon/re.pdf ]; then
  echo "===== demo/ebon/re.pdf (the e-receipt of table 11) ====="
  pdftotext -layout ebon/re.pdf - | sed -e '/^[[:space:]]*$/d'
fi
echo "run-demo: the evening is over; the server keeps running (Ctrl+C ends it)."
wait $server
