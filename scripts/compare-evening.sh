#!/usr/bin/env bash
# Plays the demo evening fresh in a checkout and compares what its three
# printers printed (demo/kueche.txt, demo/bar.txt, demo/bondrucker.txt)
# with a folder of expected files. Only what legitimately changes from one
# evening to the next is masked: dates, clock times, the signing unit's
# unix times, signatures, serial number and public key. Prints the
# differences and exits with 1 when there are any.
#   bash scripts/compare-evening.sh CHECKOUT EXPECTED_DIR
#   bash scripts/compare-evening.sh --save CHECKOUT DIR   (plays and keeps the files in DIR)
# The card-terminal simulator of the demo listens on 127.0.0.1:20007, so
# only one demo evening can run on the machine at a time: the script waits
# while the port is taken. The evening's console output goes to
# CHECKOUT/evening.out. CHECKOUT/demo is made anew: a fresh demo database
# alone is not enough, the signing unit keeps its counters beside it
# (signhost.state), so a second evening would print other transaction
# numbers.
set -euo pipefail

save=""
if [ "${1:-}" = "--save" ]; then
  save=1
  shift
fi
if [ $# -ne 2 ]; then
  echo "usage: compare-evening.sh [--save] CHECKOUT EXPECTED_DIR" >&2
  exit 2
fi
checkout=$(cd "$1" && pwd)
expected=$2
files="kueche.txt bar.txt bondrucker.txt"
port=20007

# Dates, times and the signing unit's output of a printer file, masked.
mask() {
  LC_ALL=C tr -d '\r' < "$1" | iconv -f CP437 -t UTF-8 | LC_ALL=C awk '
    /^TSE-Transaktion:|^TSE-Zeitformat:|^---/ { block = 0 }
    block { print "<tse>"; next }
    /^Signatur:/ || /^TSE-Seriennummer:/ || /^TSE-PublicKey:/ { block = 1 }
    /^(Start|Stop): *[0-9]+$/ { sub(/[0-9]+$/, "<unix>") }
    {
      gsub(/[0-9][0-9]\.[0-9][0-9]\.[0-9][0-9][0-9][0-9]/, "<date>")
      gsub(/[0-9][0-9]:[0-9][0-9](:[0-9][0-9])?/, "<time>")
      print
    }'
}

# Waits while "$@" succeeds, looking every STEP seconds; after LIMIT seconds
# the message goes to standard error and the script ends.
wait_while() {
  local step=$1 limit=$2 message=$3 waited=0
  shift 3
  while "$@"; do
    waited=$((waited + step))
    if [ $waited -gt "$limit" ]; then
      echo "compare-evening: $message" >&2
      exit 2
    fi
    sleep "$step"
  done
}

# Something listens when a connection to the port succeeds (bash's own
# /dev/tcp, no network tools needed).
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
if port_taken; then echo "compare-evening: port $port is taken (another demo runs); waiting"; fi
wait_while 5 1800 "port $port still taken after 30 minutes" port_taken

log="$checkout/evening.out"
rm -rf "$checkout/demo"
setsid bash "$checkout/scripts/run-demo.sh" --fresh --evening > "$log" 2>&1 &
demo=$!
# run-demo.sh keeps the server running after the evening; it is ended once
# the evening is over (the demo's whole process group: script, server,
# terminal simulator).
stop_demo() {
  kill -TERM -- "-$demo" 2>/dev/null || true
  wait "$demo" 2>/dev/null || true
}
trap stop_demo EXIT
evening_runs() {
  grep -q "the evening is over" "$log" && return 1
  if ! kill -0 "$demo" 2>/dev/null; then
    echo "compare-evening: the demo ended before the evening was over; see $log" >&2
    exit 2
  fi
}
wait_while 2 1200 "the evening did not end within 20 minutes; see $log" evening_runs
stop_demo
trap - EXIT

if [ -n "$save" ]; then
  mkdir -p "$expected"
  for f in $files; do cp "$checkout/demo/$f" "$expected/$f"; done
  echo "compare-evening: the printer files are in $expected"
  exit 0
fi

status=0
for f in $files; do
  if [ ! -f "$checkout/demo/$f" ] || [ ! -f "$expected/$f" ]; then
    echo "compare-evening: $f missing (printed: $checkout/demo/$f, expected: $expected/$f)"
    status=1
    continue
  fi
  if ! diff -u --label "expected/$f" --label "printed/$f" <(mask "$expected/$f") <(mask "$checkout/demo/$f"); then
    status=1
  fi
done
[ $status -eq 0 ] && echo "compare-evening: the three printer files match (dates, times and signatures masked)"
exit $status
