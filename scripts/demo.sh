#!/usr/bin/env bash
# Installs what is missing, builds, starts the sample publisher and starts the program in a
# fresh working folder pointed at it. Without a display the program collects without a window
# (pod --collect) and the script ends when it is done.
#   POD_DEMO_DIR   the working folder (default: a new folder under /tmp)
#   POD_DEMO_PORT  the sample publisher's port (default 8471)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only what the demo runs: the program, its unattended run and the sample publisher (the tests
# are built by scripts/test.sh).
bash scripts/build.sh pod pod-collect pod-samplepub
port=${POD_DEMO_PORT:-8471}
work=${POD_DEMO_DIR:-$(mktemp -d /tmp/pod-demo.XXXXXX)}
# The demo's folder is not remembered as the user's working folder (setup remembers the first
# one made): its settings go to a folder of their own.
demo_config=$(mktemp -d)
XDG_CONFIG_HOME="$demo_config" ./build/pod --setup "$work"
rm -rf "$demo_config"
./build/samplepub/pod-samplepub --port "$port" &
publisher=$!
trap 'kill "$publisher" 2>/dev/null || true' EXIT
# Wait until the publisher listens; stop here when it could not start (a busy port, say).
for _ in $(seq 1 100); do
  if ! kill -0 "$publisher" 2>/dev/null; then
    echo "the sample publisher could not start on port $port (set POD_DEMO_PORT to another port)" >&2
    exit 1
  fi
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
cd "$work"
echo "working folder: $work"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # Without a display nobody could see the window: collect without one, then say how to look.
  echo "no display found: collecting without a window (pod --collect)"
  status=0
  "$OLDPWD/build/pod" --collect --publisher-host "127.0.0.1:$port" \
    --home-host "127.0.0.1:$port" || status=$?
  echo
  echo "The collection is in $work. To look at it, on a machine with a display:"
  echo "  $OLDPWD/build/samplepub/pod-samplepub --port $port &"
  echo "  cd $work && $OLDPWD/build/pod --publisher-host 127.0.0.1:$port --home-host 127.0.0.1:$port"
  exit "$status"
else
  "$OLDPWD/build/pod" --publisher-host "127.0.0.1:$port" --home-host "127.0.0.1:$port" --start
fi
