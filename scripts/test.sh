#!/usr/bin/env bash
# Checks the layers' includes, installs what is missing, builds everything, runs every test
# program, then starts the app the way scripts/run.sh does. Every step runs; the exit status
# is non-zero when any step failed.
#
#   scripts/test.sh             the build in build/ (or $PELLION_BUILD_DIR), warnings as errors
#   scripts/test.sh --sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer, in
#                               build-sanitize/ (or $PELLION_SANITIZE_BUILD_DIR)
set -euo pipefail
SANITIZE=0
# The project's own code builds without a warning: here a warning fails the build.
PELLION_CMAKE_OPTIONS=(-DPELLION_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  SANITIZE=1
  PELLION_BUILD_DIR="${PELLION_SANITIZE_BUILD_DIR:-build-sanitize}"
  # The sanitizers' instrumentation makes the compiler's flow warnings differ; this build
  # only reports them.
  PELLION_CMAKE_OPTIONS=(-DPELLION_SANITIZE=ON -DPELLION_BUILD_BENCH=OFF -DPELLION_WERROR=OFF)
  # Qt keeps some memory for the life of the process; leak reports at exit would be its. The
  # system's web engine frees some of its own objects through a base of another size; that
  # library is built without the sanitizers and the mismatch is inside it, so that one check
  # is off (every other memory error still stops the run).
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi
source "$(dirname "$0")/common.sh"
failed=()
# The includes point down the layers (README, Layout); a fast look before the build.
echo "test.sh: layer check"
bash "$ROOT/scripts/check-layers.sh" || failed+=("layer check")
bash "$ROOT/scripts/install-deps.sh"
pellion_build

run_unit_tests() {
  (
    cd "$BUILD_DIR"
    QT_QPA_PLATFORM=offscreen \
    QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --no-unsandboxed-zygote" \
      ctest --output-on-failure -j "$JOBS" -L program
  )
}

# The failed cases and their failure lines, short: a failing program's whole output (its app
# processes log every step) can bury them.
print_failed_cases() {
  local log="$BUILD_DIR/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  echo "test.sh: the failures, from $log:"
  grep -a -E -A 8 '(^\[  FAILED  \] |Failure$|\*\*\* Exception|Test timeout|Segmentation fault|Subprocess aborted)' "$log" \
    | grep -a -v -E '^pellion\.|^QStandardPaths' | head -n 120 || true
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

echo "test.sh: unit tests$([ "$SANITIZE" = 1 ] && echo " (sanitizers on)")"
unit_tests_ok=1
run_unit_tests || { failed+=("unit tests"); unit_tests_ok=0; }
echo "test.sh: app start-up smoke"
run_app_smoke || failed+=("app start-up smoke")
# A short fuzz run of every reader of outside input (its own clang build folder), when clang is
# installed; PELLION_FUZZ_SECONDS sets the time per target, 0 skips the step.
if [ "$SANITIZE" = 0 ] && [ "${PELLION_FUZZ_SECONDS:-5}" != 0 ] && command -v clang++ >/dev/null 2>&1; then
  echo "test.sh: fuzzing"
  bash "$ROOT/scripts/fuzz.sh" "${PELLION_FUZZ_SECONDS:-5}" || failed+=("fuzzing")
fi

if [ ${#failed[@]} -gt 0 ]; then
  [ "$unit_tests_ok" = 1 ] || print_failed_cases
  echo "test.sh: FAILED: ${failed[*]}"
  exit 1
fi
echo "test.sh: all passed"
