#!/usr/bin/env bash
# Runs the unattended collection's command lines (README, "Unattended collection") against the
# sample publisher and keeps what each printed: OUT_DIR/NN-name.{out,err,status}. Run it on two
# builds and compare the folders with `diff -r` to see that the printed run has not changed.
# Elapsed times, the working folder's path and the publisher's port are masked.
#   scripts/compare-collect-output.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
pod=$build/pod
scratch=$(mktemp -d /tmp/pod-compare.XXXXXX)
publisher=
cleanup() {
  [[ -n $publisher ]] && kill "$publisher" 2>/dev/null && wait "$publisher" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
port=$(free_port)
dead=$(free_port)
"$build/samplepub/pod-samplepub" --port "$port" --last-day 2001-04-30 >"$scratch/publisher.log" 2>&1 &
publisher=$!
listening=0
for _ in $(seq 1 100); do
  if ! kill -0 "$publisher" 2>/dev/null; then
    break
  fi
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && listening=1 && break
  sleep 0.1
done
if (( !listening )); then
  echo "the sample publisher did not start on port $port" >&2
  cat "$scratch/publisher.log" >&2
  exit 1
fi

n=0
# run NAME FOLDER ARGS...: runs pod in FOLDER and keeps its output under NAME.
run() {
  local name=$1 folder=$2
  shift 2
  n=$((n + 1))
  local base
  base=$out/$(printf '%02d' "$n")-$name
  local status=0
  (cd "$folder" && "$pod" "$@") >"$base.out" 2>"$base.err" </dev/null || status=$?
  echo "$status" >"$base.status"
  sed -i -E -e "s#$scratch#SCRATCH#g" -e "s#127\.0\.0\.1:$port#HOST:PORT#g" \
    -e "s#127\.0\.0\.1:$dead#HOST:DEAD#g" -e 's#([0-9]+([.,][0-9]+)?) (s|ms|min)\b#N \3#g' -e 's#^(elapsed: |用时：).*#\1N#' \
    "$base.out" "$base.err"
  echo "$name: status $status"
}

host=127.0.0.1:$port
work=$scratch/photos
"$pod" --setup "$work" >/dev/null
run help "$work" --help
run version "$work" --version
run from-after-to "$work" --collect --from 2001-04-25 --to 2001-04-22 --publisher-host "$host"
run bad-date "$work" --collect --from 2001-13-01 --publisher-host "$host"
run first-days "$work" --collect --from 2001-04-21 --to 2001-04-23 --publisher-host "$host" --home-host "$host"
run catch-up "$work" --collect --publisher-host "$host" --home-host "$host"
run up-to-date "$work" --collect --publisher-host "$host"
run again "$work" --collect --from 2001-04-22 --to 2001-04-24 --publisher-host "$host"
rm -f "$work"/pod/pictures/normal/20010423_*
run collect-repair "$work" --collect --repair --publisher-host "$host"
rm -f "$work"/pod/pictures/lg_wallpaper/20010424_*
run repair "$work" --repair --publisher-host "$host"
LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 run chinese "$work" --collect --from 2001-04-25 --to 2001-04-26 --publisher-host "$host"
run one-page "$work" --collect --pages 1 --from 2001-04-27 --to 2001-04-29 --publisher-host "$host"
run unreachable "$work" --collect --from 2001-04-29 --to 2001-04-30 --publisher-host "127.0.0.1:$dead"
fresh=$scratch/fresh
"$pod" --setup "$fresh" >/dev/null
run fresh-to "$fresh" --collect --to 2001-04-22 --publisher-host "$host"
empty=$scratch/empty
mkdir -p "$empty"
run no-language-files "$empty" --collect --publisher-host "$host"
