#!/bin/sh
# Measures the gallery and the search over a large collection by hand (not a test): fills a
# working folder with DAYS recorded days (photos shared through hard links), then opens the
# gallery with a cold and a warm thumbnail cache (first screen, a scroll to the bottom, coming
# back to the tab, a day recorded while it is open) and runs searches.
#   scripts/bench-gallery.sh BUILD_DIR [DAYS]
# Offscreen by default; in a real window under an X server:
#   DISPLAY=:NN QT_QPA_PLATFORM=xcb scripts/bench-gallery.sh BUILD_DIR [DAYS]
set -eu
build=$(cd "${1:?build directory}" && pwd)
days=${2:-10000}
cmake --build "$build" --target bench_gallery >/dev/null
bench="$build/tests/gallery/bench_gallery"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export XDG_CACHE_HOME="$work/cache"

echo "== $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg), platform $QT_QPA_PLATFORM"
"$bench" fill "$work/folder" "$days"
echo "== gallery, cold thumbnail cache"
"$bench" gallery "$work/folder"
echo "== gallery, warm thumbnail cache"
"$bench" gallery "$work/folder"
echo "== search"
"$bench" search "$work/folder"
