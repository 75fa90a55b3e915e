#!/bin/sh
# Measures the captions by hand (not a test):
# 1. the harvest with and without them, paired: `pod --collect` of DAYS days against the sample
#    publisher waiting PAGE_DELAY_MS before each day page, with the setting on and off in turn,
#    ROUNDS times;
# 2. `pod --repair` over the whole sample archive (9,370 days to 14 December 2026) whose photo
#    files are all there: every sidecar missing, then every sidecar current.
#   scripts/bench-captions.sh BUILD_DIR [DAYS] [PAGE_DELAY_MS] [ROUNDS]
set -eu
build=$(cd "${1:?build directory}" && pwd)
days=${2:-1000}
delay=${3:-200}
rounds=${4:-2}
port=18491
last=$(date -u -d "2001-04-21 + $((days - 2)) days" +%F)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
seconds() { date +%s.%N; }
for setting in true false; do
  mkdir -p "$work/config-$setting/pod"
  printf '[Captions]\nWrite=%s\n' "$setting" >"$work/config-$setting/pod/pod.conf"
done

"$build/samplepub/pod-samplepub" --port "$port" --last-day "$last" --page-delay-ms "$delay" >/dev/null &
server=$!
sleep 1
for round in $(seq "$rounds"); do
  for setting in true false; do
    rm -rf "$work/run" && "$build/pod" --setup "$work/run" >/dev/null
    t0=$(seconds)
    (cd "$work/run" && XDG_CONFIG_HOME="$work/config-$setting" exec "$build/pod" --collect \
      --publisher-host "127.0.0.1:$port" >out.txt 2>err.txt) || echo "pod failed: $(tail -3 "$work/run/err.txt")"
    t1=$(seconds)
    echo "round $round, captions $setting: $(echo "$t1 - $t0" | bc) s," \
      "$(grep -c '  recorded$' "$work/run/out.txt") days, $(find "$work/run/pod" -name '*.xmp' | wc -l) sidecars"
  done
done
kill "$server" 2>/dev/null || true

rm -rf "$work/all" && "$build/pod" --setup "$work/all" >/dev/null
"$build/tests/captions/bench_captions" "$work/all"
for pass in "every sidecar missing" "every sidecar current"; do
  t0=$(seconds)
  (cd "$work/all" && XDG_CONFIG_HOME="$work/config-true" exec "$build/pod" --repair >out.txt 2>err.txt) || true
  t1=$(seconds)
  echo "pod --repair, $pass: $(echo "$t1 - $t0" | bc) s, $(grep '^captions:' "$work/all/out.txt")"
done
