#!/bin/sh
# Measures the check of the collection by hand (not a test):
# 1. the quick check (`pod --verify`) over DAYS recorded days whose photo files (2 KB each) and
#    sidecars are all there: ROUNDS times, the file system's cache warm;
# 2. the deep check (`pod --verify --deep`) against `sha256sum -c` of the manifest it writes, over
#    DEEP_DAYS days of KB-kilobyte photos, alternated ROUNDS times, the cache warmed the same way
#    for both (each reads the same files just before); the captions are left out of it
#    (Captions/Write=false), so that both read the same photo files and nothing else.
#   scripts/bench-fixity.sh BUILD_DIR [DAYS] [DEEP_DAYS] [KB] [ROUNDS]
set -eu
build=$(cd "${1:?build directory}" && pwd)
days=${2:-100000}
deepdays=${3:-10000}
kb=${4:-24}
rounds=${5:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }
verify() { (cd "$1" && shift && exec "$build/pod" --verify "$@" >/dev/null 2>&1) || true; }

"$build/pod" --setup "$work/quick" >/dev/null
"$build/tests/app/bench_fixity" fill "$work/quick" "$days" 2
verify "$work/quick"
for round in $(seq "$rounds"); do
  t0=$(seconds); verify "$work/quick"; t1=$(seconds)
  echo "quick check, $days days, round $round: pod --verify $(elapsed "$t0" "$t1") s;" \
    "$("$build/tests/app/bench_fixity" check "$work/quick" quick)"
done
rm -rf "$work/quick"

mkdir -p "$work/config/pod"
printf '[Captions]\nWrite=false\n' >"$work/config/pod/pod.conf"
export XDG_CONFIG_HOME="$work/config"
"$build/pod" --setup "$work/deep" >/dev/null
"$build/tests/app/bench_fixity" fill "$work/deep" "$deepdays" "$kb"
verify "$work/deep"
pictures="$work/deep/pod/pictures"
for round in $(seq "$rounds"); do
  verify "$work/deep" --deep
  t0=$(seconds); verify "$work/deep" --deep; t1=$(seconds)
  (cd "$pictures" && sha256sum -c --quiet manifest-sha256.txt)
  t2=$(seconds); (cd "$pictures" && sha256sum -c --quiet manifest-sha256.txt); t3=$(seconds)
  echo "deep check, $deepdays days of $kb KB, round $round: pod --verify --deep" \
    "$(elapsed "$t0" "$t1") s, sha256sum -c $(elapsed "$t2" "$t3") s"
done
