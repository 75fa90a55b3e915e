#!/bin/sh
# Measures a catch-up by hand (not a test): `pod --collect` with several day pages at once
# against a sequential curl fetch of the same day pages, with the sample publisher waiting
# before every day page's answer; then a run with one page at a time, whose store and photo
# folders must equal those of the first run; then a run against a publisher that answers every
# photo with a web page: how long it takes, how many photo requests the publisher received and
# how many files stay queued for the next run.
#   scripts/bench-pages.sh BUILD_DIR [DAYS] [PAGE_DELAY_MS] [ROUNDS]
# With ONLY_HTML=1 only the last run is made.
set -eu
build=$(cd "${1:?build directory}" && pwd)
days=${2:-1000}
delay=${3:-200}
rounds=${4:-3}
port=18471
# 13 March 2001, then one day after another from 21 April 2001.
last=$(date -u -d "2001-04-21 + $((days - 2)) days" +%F)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/samplepub/pod-samplepub" --port "$port" --last-day "$last" --page-delay-ms "$delay" >/dev/null &
server=$!
sleep 1
host=127.0.0.1:$port

# The day page addresses, in the publisher's own form.
urls="$work/urls"
{
  echo "url = \"http://$host/cgi-bin/pod/PhotoOfTheDay.cgi?month=03&day=13&year=01\""
  echo "output = /dev/null"
  d=2001-04-21
  while [ "$(date -u -d "$d" +%s)" -le "$(date -u -d "$last" +%s)" ]; do
    echo "url = \"http://$host/cgi-bin/pod/PhotoOfTheDay.cgi?$(date -u -d "$d" +month=%m\&day=%d\&year=%y)\""
    echo "output = /dev/null"
    d=$(date -u -d "$d + 1 day" +%F)
  done
} >"$urls"

seconds() { date +%s.%N; }
collect() { # folder pages
  rm -rf "$1" && "$build/pod" --setup "$1" >/dev/null
  (cd "$1" && exec "$build/pod" --collect --publisher-host "$host" --pages "$2" >out.txt 2>err.txt) &
  pid=$!
  # The main process's peak memory (the browser's helper processes are not in it).
  peak=0
  while kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$hwm" ] && peak=$hwm
    sleep 0.5
  done
  wait "$pid" || { echo "pod failed in $1"; tail -5 "$1/err.txt"; }
  echo "$peak" >"$1/peak-kb"
}

html_run() {
  hport=$((port + 1))
  "$build/samplepub/pod-samplepub" --port "$hport" --last-day "$last" --photos-as-html \
    >"$work/html-server.txt" &
  hserver=$!
  sleep 1
  rm -rf "$work/html" && "$build/pod" --setup "$work/html" >/dev/null
  t0=$(seconds)
  status=0
  (cd "$work/html" && exec "$build/pod" --collect --publisher-host "127.0.0.1:$hport" \
    >out.txt 2>err.txt) || status=$?
  t1=$(seconds)
  kill -TERM "$hserver" && wait "$hserver" || true
  echo "photos answered with a web page: pod --collect $(echo "$t1 - $t0" | bc) s, exit $status," \
    "$(grep -c '  recorded$' "$work/html/out.txt") days recorded," \
    "$(grep 'photo requests' "$work/html-server.txt")," \
    "$(grep -c '|' "$work/html/photo.nqf" 2>/dev/null || echo 0) files queued for the next run"
  grep '^pod: The publisher' "$work/html/err.txt" || true
}
if [ "${ONLY_HTML:-0}" = 1 ]; then
  html_run
  exit 0
fi

for round in $(seq "$rounds"); do
  t0=$(seconds)
  curl -s -K "$urls"
  t1=$(seconds)
  collect "$work/pages4" 4
  t2=$(seconds)
  echo "round $round: curl $(echo "$t1 - $t0" | bc) s, pod --pages 4 $(echo "$t2 - $t1" | bc) s," \
    "$(grep -c '  recorded$' "$work/pages4/out.txt") days recorded," \
    "main process peak $(($(cat "$work/pages4/peak-kb") / 1024)) MB"
done
t0=$(seconds)
collect "$work/pages1" 1
t1=$(seconds)
echo "pod --pages 1: $(echo "$t1 - $t0" | bc) s"
dump() { sqlite3 "$1/pod.mdb" 'select * from POD order by Pod_Date' | md5sum; }
echo "store rows: pages 4 $(dump "$work/pages4"), pages 1 $(dump "$work/pages1")"
photos() { (cd "$1/pod/pictures" && find . -type f -exec md5sum {} + | sort | md5sum); }
echo "photo folders: pages 4 $(photos "$work/pages4"), pages 1 $(photos "$work/pages1")"
html_run
