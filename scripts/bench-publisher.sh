#!/bin/sh
# Measures the sample publisher's memory by hand (not a test): serves DAYS day pages spread over
# an archive ending on LAST_DAY, then both photos of each, eight requests at a time, and prints
# its resident memory before, after the pages, after the photos, and at its peak.
#   scripts/bench-publisher.sh BUILD_DIR [LAST_DAY] [DAYS]
# The default is a 100,000-day archive (to 2274-12-24) and 3,000 days of it. Day pages are
# addressed with two-digit years, so the days served lie in 2001-2099.
set -eu
build=$(cd "${1:?build directory}" && pwd)
last=${2:-2274-12-24}
days=${3:-3000}
port=${PORT:-18499}
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/samplepub/pod-samplepub" --port "$port" --last-day "$last" >/dev/null 2>&1 &
server=$!
sleep 1
mem() { awk -v k="$1" '$1 == k":" {printf "%d MB", $2 / 1024}' "/proc/$server/status"; }
echo "archive to $last; at start: $(mem VmRSS)"

# Days from 21 April 2001 to the end of 2099 (or the archive's last day), evenly spread.
first=$(date -u -d 2001-04-21 +%s)
end=$(date -u -d "$last" +%s)
cap=$(date -u -d 2099-12-31 +%s)
[ "$end" -gt "$cap" ] && end=$cap
step=$(((end - first) / 86400 / days))
[ "$step" -lt 1 ] && step=1
i=0
while [ "$i" -lt "$days" ]; do
  date -u -d "@$((first + i * step * 86400))" \
    +"http://127.0.0.1:$port/cgi-bin/pod/PhotoOfTheDay.cgi?month=%m&day=%d&year=%y"
  i=$((i + 1))
done >"$work/pages"

t0=$(date +%s)
mkdir "$work/got"
# Each page is saved under its line number; the photos are read off the pages.
awk '{print NR, $0}' "$work/pages" |
  xargs -P 8 -n 2 sh -c 'curl -s -o "$0/got/$1" "$2"' "$work"
echo "after $days day pages: $(mem VmRSS)"
grep -ho 'pictures/[a-z_]*/[A-Za-z0-9_.-]*\.jpg' "$work"/got/* | sort -u |
  sed "s|^|http://127.0.0.1:$port/pod/|" >"$work/photos"
xargs -P 8 -I{} curl -s -o /dev/null {} <"$work/photos"
t1=$(date +%s)
echo "after $(wc -l <"$work/photos") photos: $(mem VmRSS); peak $(mem VmHWM); $((t1 - t0)) s"
