#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test program, then starts the app the
# way scripts/run.sh does. Every step runs; the exit status is non-zero when any step failed.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
pellion_build

failed=()

run_unit_tests() {
  (
    cd "$BUILD_DIR"
    QT_QPA_PLATFORM=offscreen \
    QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking" \
      ctest --output-on-failure -j "$JOBS" -L program
  )
}

# The main command's path: the built app on a virtual display, with a fresh data folder, quits
# by itself once its first screen has drawn (exit 0), or with 1 when that screen is blank. A
# crash or a screen that never shows fails the step.
run_app_smoke() {
  local home log status=0
  home="$(mktemp -d)"
  log="$home/app.log"
  PELLION_HOME="$home" PELLION_QUIT_AFTER_FIRST_SCREEN=1 \
    pellion_on_xvfb timeout 120 "$BUILD_DIR/pellion" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || ! grep -q "^first screen shown" "$log"; then
    echo "test.sh: the app did not show its first screen (exit status $status; 124 means it timed out):"
    cat "$log"
    rm -rf "$home"
    return 1
  fi
  grep "^first screen shown" "$log"
  rm -rf "$home"
}

echo "test.sh: unit tests"
run_unit_tests || failed+=("unit tests")
echo "test.sh: app start-up smoke"
run_app_smoke || failed+=("app start-up smoke")

if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: FAILED: ${failed[*]}"
  exit 1
fi
echo "test.sh: all passed"
