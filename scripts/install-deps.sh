#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need.
# Idempotent: when everything is present it only asks dpkg-query once and exits.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ ccache pkg-config lld
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-websockets-dev qt6-httpserver-dev
  qt6-multimedia-dev qt6-positioning-dev qt6-svg-dev qt6-webengine-dev
  # Qt Quick, whose software drawing the web view is set to
  qt6-declarative-dev
  # the desktop's location service (GeoClue 2) and NMEA logs, reached through Qt Positioning
  libqt6positioning6-plugins
  qt6-qpa-plugins libqt6sql6-sqlite qt6-l10n-tools qt6-translations-l10n
  libgl-dev libxkbcommon-dev
  # libraries the app calls
  libsqlite3-dev zlib1g-dev libicu-dev liblinphone-dev libopencore-amrnb-dev libpulse-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  libzxing-dev qtkeychain-qt6-dev libxlsxwriter-dev
  # the SIP registrar of the demo and the end-to-end tests (started by run.sh and the tests)
  kamailio
  # the silent sound server run.sh starts for calls on a machine that runs none
  pulseaudio pulseaudio-utils
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev sip-tester xvfb xauth python3-openpyxl
  # fonts
  fonts-wqy-microhei fonts-font-awesome fonts-dejavu-core
)

# One query for the whole list (a query per package costs a second or more on a busy machine):
# a package counts as present only when it is installed, not merely known or half-removed.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  [ "$status" = installed ] && installed["$name"]=1
done < <(dpkg-query -W -f='${Package}\t${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]+set}" ] || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# The registrar's package enables a system service that listens on every interface; ours is
# started on the loopback by run.sh and the tests, so the service stays off.
disable_registrar_service() {
  if command -v systemctl >/dev/null 2>&1 && systemctl is-enabled --quiet kamailio 2>/dev/null; then
    $SUDO systemctl disable --now kamailio >/dev/null 2>&1 || true
  fi
  if [ -x /etc/init.d/kamailio ] && command -v update-rc.d >/dev/null 2>&1 &&
     ls /etc/rc2.d/S*kamailio >/dev/null 2>&1; then
    $SUDO /etc/init.d/kamailio stop >/dev/null 2>&1 || true
    $SUDO update-rc.d kamailio disable >/dev/null 2>&1 || true
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  disable_registrar_service
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
disable_registrar_service
