#!/usr/bin/env bash
# Starts the window on a display of its own (Xvfb) with no session bus set, lets it run a few
# seconds, ends it, and lists the bus processes of that display that outlive it (a session
# bus started through dbus-launch, the accessibility bus). Exits 1 when one is left.
# Usage: scripts/check-no-session-bus.sh BUILD   (needs xvfb-run and xwininfo; dbus-x11 for
# dbus-launch, without which nothing can be started this way in the first place)
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD}" && pwd)
if [ -z "${POD_CHECK_DISPLAY_READY:-}" ]; then
  POD_CHECK_DISPLAY_READY=1 exec xvfb-run -a "$0" "$build"
fi
folder=$(mktemp -d /tmp/pod-bus-check.XXXXXX)
trap 'rm -rf "$folder"' EXIT
"$build/pod" --setup "$folder" > /dev/null
pattern='dbus-daemon|dbus-launch|at-spi'
before=",$(pgrep -d, -f "$pattern" || true),"
cd "$folder"
env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$build/pod" > /dev/null 2>&1 &
pod=$!
for _ in $(seq 120); do
  xwininfo -root -tree 2> /dev/null | grep -q '"Photo of the Day' && break
  sleep 0.5
done
sleep 5
kill -TERM "$pod"
wait "$pod" || true
sleep 1
left=0
for p in $(pgrep -f "$pattern" || true); do
  [[ $before == *",$p,"* ]] && continue
  if tr '\0' '\n' < "/proc/$p/environ" 2> /dev/null | grep -qx "DISPLAY=$DISPLAY"; then
    echo "left running: $p $(tr '\0' ' ' < "/proc/$p/cmdline")"
    left=1
  fi
done
[ "$left" = 0 ] && echo "no bus process of the window's display is left running"
exit "$left"
