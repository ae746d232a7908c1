# Sourced by the other scripts: where the build lives, configuring it, and showing the app.
# PELLION_BUILD_DIR (default build/, relative paths from the clone's root) is honoured by all.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${PELLION_BUILD_DIR:-build}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
JOBS="${PELLION_JOBS:-$(nproc)}"
# The cache may grow to hold a few clones' worth of objects.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# Configures the build folder on first use (RelWithDebInfo, Ninja; ccache when installed, see
# CMakeLists.txt) and brings it up to date with the CMake files, so the targets it lists are current.
# Extra configure options go in the array PELLION_CMAKE_OPTIONS (scripts/test.sh uses it), also
# for a folder configured before.
pellion_configure() {
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${PELLION_CMAKE_OPTIONS[@]+"${PELLION_CMAKE_OPTIONS[@]}"}
  elif [ -n "${PELLION_CMAKE_OPTIONS[*]+set}" ]; then
    # A folder configured before keeps its other settings; the options asked for now apply.
    cmake "$BUILD_DIR" "${PELLION_CMAKE_OPTIONS[@]}" >/dev/null
  else
    cmake --build "$BUILD_DIR" --target build.ninja >/dev/null
  fi
}

# True when the configured build defines the target.
pellion_has_target() {
  ninja -C "$BUILD_DIR" -t query "$1" >/dev/null 2>&1
}

# Builds the named targets, or everything when none is named.
pellion_build() {
  pellion_configure
  pellion_build_configured "$@"
}

# pellion_build for a folder pellion_configure has just brought up to date.
pellion_build_configured() {
  if [ $# -gt 0 ]; then
    cmake --build "$BUILD_DIR" -j "$JOBS" --target "$@"
  else
    cmake --build "$BUILD_DIR" -j "$JOBS"
  fi
}

# Runs a command on a private virtual X display of phone-friendly size.
pellion_on_xvfb() {
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

# Runs a command on the user's display, or on a virtual one when there is none.
pellion_on_display() {
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$@"
  else
    pellion_on_xvfb "$@"
  fi
}

# A quick answer to "is a build of these targets current?" for run.sh, where a no-op build
# still costs seconds (CMake re-runs every source glob on each ninja call). The stamp, written
# after a successful build, holds the targets, the configure options and the list of files of
# the tree that feed the build; the build is taken as current when that is all unchanged, no
# such file (nor the installed packages) is newer than the stamp, and the app binary is there.
# Anything else takes the full configure and build.
PELLION_RUN_STAMP="$BUILD_DIR/.run-stamp"

pellion_build_inputs() {
  local path
  for path in CMakeLists.txt cmake src server tests bench fuzz resources; do
    [ -e "$ROOT/$path" ] && echo "$ROOT/$path"
  done
}

pellion_stamp_text() {
  local -a inputs
  mapfile -t inputs < <(pellion_build_inputs)
  echo "targets: $*"
  echo "options: ${PELLION_CMAKE_OPTIONS[*]-}"
  find "${inputs[@]}" -print | LC_ALL=C sort | md5sum
}

pellion_build_is_current() {
  [ -f "$PELLION_RUN_STAMP" ] && [ -f "$BUILD_DIR/build.ninja" ] && [ -x "$BUILD_DIR/pellion" ] || return 1
  [ "$(pellion_stamp_text "$@")" = "$(cat "$PELLION_RUN_STAMP")" ] || return 1
  local -a inputs
  mapfile -t inputs < <(pellion_build_inputs)
  [ -z "$(find "${inputs[@]}" /var/lib/dpkg/status -newer "$PELLION_RUN_STAMP" -print -quit 2>/dev/null)" ]
}

# Builds the targets, then records the stamp. The stamp's time is the build's start, so a file
# saved while the build ran counts as changed next time.
pellion_build_and_stamp() {
  local pending="$PELLION_RUN_STAMP.pending"
  rm -f "$PELLION_RUN_STAMP"
  pellion_stamp_text "$@" >"$pending"
  pellion_build_configured "$@"
  mv "$pending" "$PELLION_RUN_STAMP"
}
