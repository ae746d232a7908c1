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
