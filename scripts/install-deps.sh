#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian 12 (run as root).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6sql6-sqlite libgl-dev
  libcurl4-openssl-dev libcpp-httplib-dev libexiv2-dev libsqlite3-dev libssl-dev
  qt6-translations-l10n dbus-daemon
  libfaketime xvfb xauth fonts-noto-cjk fonts-dejavu-core locales desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
