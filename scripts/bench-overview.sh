#!/bin/sh
# Measures the Overview tab over a large collection by hand (not a test): fills a working folder
# with DAYS recorded days (photos shared through hard links, some missing, cut or left out),
# then reads it in the background, draws every day into one image, shows the tab, scrolls it
# from top to bottom and asks for tool-tips over its cells.
#   scripts/bench-overview.sh BUILD_DIR [DAYS]
# Offscreen by default; in a real window under an X server:
#   DISPLAY=:NN QT_QPA_PLATFORM=xcb scripts/bench-overview.sh BUILD_DIR [DAYS]
set -eu
build=$(cd "${1:?build directory}" && pwd)
days=${2:-100000}
cmake --build "$build" --target bench_overview >/dev/null
bench="$build/tests/overview/bench_overview"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

echo "== $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), platform $QT_QPA_PLATFORM"
"$bench" fill "$work/folder" "$days"
echo "== first look"
"$bench" draw "$work/folder"
echo "== again"
"$bench" draw "$work/folder"
