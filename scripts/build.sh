#!/usr/bin/env bash
# Configures and builds into build/: the targets named (e.g. pod pod-collect pod-samplepub),
# or everything, every test included, when none is named.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "$#" -gt 0 ]; then
  cmake --build build --target "$@"
else
  cmake --build build
fi
