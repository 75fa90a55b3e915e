#!/usr/bin/env bash
# Checks that no folder includes a folder above it or beside it (README, "How the code is laid
# out"). Prints the includes by folder; exits non-zero when one runs the wrong way.
set -euo pipefail
cd "$(dirname "$0")/.."
# The layers from the bottom up; folders of one layer do not include each other.
declare -A layer=([store]=1 [base]=2 [captions]=3 [harvest]=4 [download]=4 [run]=5 [widgets]=6
                  [desktop]=7 [get]=8 [view]=8 [search]=8 [gallery]=8 [overview]=8 [export]=8 [about]=8 [app]=9)
wrong=0
while IFS= read -r file; do
  from=$(dirname "$file")
  [[ -n ${layer[$from]:-} ]] || continue
  while IFS= read -r included; do
    to=$(dirname "$included")
    [[ $to == "$from" || -z ${layer[$to]:-} ]] && continue
    if (( layer[$to] >= layer[$from] )); then
      echo "$file includes $included: $to/ is not below $from/"
      wrong=1
    fi
  done < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$file")
done < <(find store base captions harvest download run widgets desktop get view search gallery overview export about app \
           -name '*.h' -o -name '*.cpp' | sort)
if (( wrong )); then exit 1; fi
echo "layers: no include runs up or sideways"
