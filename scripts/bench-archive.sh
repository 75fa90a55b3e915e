#!/bin/sh
# Collects a whole sample archive in one `pod --collect` run, photos included, by hand (not a
# test): the time, the peak memory of the main process and of the browser's processes, and the
# main process's memory every minute, to show that it does not grow with the days collected.
#   scripts/bench-archive.sh BUILD_DIR [LAST_DAY]
# LAST_DAY defaults to today (the whole sample archive).
set -eu
build=$(cd "${1:?build directory}" && pwd)
last=${2:-$(date -u +%F)}
port=${PORT:-18497}
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/samplepub/pod-samplepub" --port "$port" --last-day "$last" >"$work/server.txt" &
server=$!
sleep 1
"$build/pod" --setup "$work/folder" >/dev/null

# Resident memory in kB: of one process, and of the browser's processes under it.
rss() {
  kb=$(awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || true)
  echo "${kb:-0}"
}
# The browser's processes are pod's descendants; their proportional share, so that memory
# they share is counted once.
browser_rss() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2 }
    END { for (p in parent) { q = parent[p]; while (q > 1) { if (q == root) { print p; break } q = parent[q] } } }' |
    while read -r child; do
      awk '/^Pss:/ {print $2}' "/proc/$child/smaps_rollup" 2>/dev/null || true
    done | awk '{ total += $1 } END { print total + 0 }'
}

start=$(date +%s)
(cd "$work/folder" && exec "$build/pod" --collect --publisher-host "127.0.0.1:$port" \
  --home-host "127.0.0.1:$port" >out.txt 2>err.txt) &
pid=$!
peak_browser=0
next_report=$((start + 60))
echo "minute  days  main MB  browser MB"
while kill -0 "$pid" 2>/dev/null; do
  b=$(browser_rss "$pid")
  [ "$b" -gt "$peak_browser" ] && peak_browser=$b
  now=$(date +%s)
  if [ "$now" -ge "$next_report" ]; then
    printf '%6d  %4d  %7d  %10d\n' $(((now - start) / 60)) \
      "$(grep -c '  recorded$' "$work/folder/out.txt" || true)" $(($(rss "$pid") / 1024)) $((b / 1024))
    next_report=$((next_report + 60))
  fi
  peak_main=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo "${peak_main:-0}")
  sleep 1
done
status=0
wait "$pid" || status=$?
end=$(date +%s)
peak_server=$(awk '/^VmHWM/ {print $2}' "/proc/$server/status")
kill -TERM "$server" && wait "$server" || true
echo "pod --collect to $last: exit $status, $((end - start)) s"
tail -n 3 "$work/folder/out.txt"
echo "peak memory: main process $((peak_main / 1024)) MB, browser processes together (proportional share) $((peak_browser / 1024)) MB"
echo "sample publisher: peak memory $((peak_server / 1024)) MB; $(tail -n 3 "$work/server.txt" | tr '\n' ' ')"
echo "photo files: $(find "$work/folder/pod/pictures" -type f | wc -l)"
