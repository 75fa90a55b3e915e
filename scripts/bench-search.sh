#!/bin/sh
# Measures the full-text search over a large collection by hand (not a test): fills a working
# folder with DAYS of the sample publisher's days as an older version leaves it, times building
# the search index, then runs searches in the Search tab.
#   scripts/bench-search.sh BUILD_DIR [DAYS]
# Offscreen by default; in a real window under an X server:
#   DISPLAY=:NN QT_QPA_PLATFORM=xcb scripts/bench-search.sh BUILD_DIR [DAYS]
set -eu
build=$(cd "${1:?build directory}" && pwd)
days=${2:-10000}
cmake --build "$build" --target bench_search >/dev/null
bench="$build/tests/search/bench_search"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

echo "== $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), platform $QT_QPA_PLATFORM"
"$bench" fill "$work/folder" "$days"
echo "== building the search index"
"$bench" index "$work/folder"
echo "== search"
"$bench" search "$work/folder"
