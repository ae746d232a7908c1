#!/usr/bin/env bash
# The main command: installs what is missing, builds only what it runs, and opens the app window
# (under Xvfb when there is no display). It starts the local server unless one runs, and the
# last window to close stops it (scripts/local-server.sh); --window N opens window N as a
# user of its own (any number of them, all on the one server; --second is --window 2);
# --stop-server stops the local server now. Extra arguments pass to the app.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/local-server.sh"
if [ "${1:-}" = "--stop-server" ]; then
  pellion_server_locked pellion_server_stop_now
  exit 0
fi
# Each window is a user of its own (its own data folder); all of them share the one server.
window=first
case "${1:-}" in
  --second)
    window=second
    shift
    ;;
  --window)
    if ! [[ "${2:-}" =~ ^[1-9][0-9]*$ ]]; then
      echo "run.sh: --window needs a window number (1, 2, 3, ...)" >&2
      exit 2
    fi
    case "$2" in
      1) window=first ;;
      2) window=second ;;
      *) window="window$2" ;;
    esac
    shift 2
    ;;
esac
bash "$ROOT/scripts/install-deps.sh"

# What this command runs; the local server joins when the build defines it.
# The quick check takes the targets a build made before; the stamp names the targets it was
# made for, so a target the build has since begun to define takes the full path below.
targets=(pellion)
if [ -x "$BUILD_DIR/pellion-server" ]; then targets+=(pellion-server); fi
if pellion_build_is_current "${targets[@]}"; then
  echo "run.sh: $BUILD_DIR is current for ${targets[*]}"
else
  pellion_configure
  targets=(pellion)
  if pellion_has_target pellion-server; then targets+=(pellion-server); fi
  echo "run.sh: building ${targets[*]} in $BUILD_DIR (a first build takes several minutes; later ones only what changed)"
  pellion_build_and_stamp "${targets[@]}"
fi

# Programs the app talks to locally start here, before the app.
if pellion_has_target pellion-server; then pellion_server_open_window; fi
# Calls need a sound device: a silent sound server when the machine runs none.
pellion_sound_server
pellion_window_home "$window"
if [ -n "${PELLION_POSITION:-}" ]; then
  echo "run.sh: this window stands at $PELLION_POSITION (PELLION_POSITION; set it empty for the desktop's location service)"
fi

echo "run.sh: starting $BUILD_DIR/pellion"
pellion_on_display "$BUILD_DIR/pellion" "$@"
