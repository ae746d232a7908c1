#!/usr/bin/env bash
# The main command: installs what is missing, builds only what it runs, and opens the app window
# (under Xvfb when there is no display). It starts the local server unless one runs; --second
# opens a second user's window. Extra arguments pass to the app.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$ROOT/scripts/install-deps.sh"

pellion_configure
# What this command runs; the local server joins when the build defines it.
targets=(pellion)
if pellion_has_target pellion-server; then targets+=(pellion-server); fi
echo "run.sh: building ${targets[*]} in $BUILD_DIR (a first build takes several minutes; later ones only what changed)"
pellion_build "${targets[@]}"

# Programs the app talks to locally start here, before the app.
source "$ROOT/scripts/local-server.sh"

echo "run.sh: starting $BUILD_DIR/pellion"
pellion_on_display "$BUILD_DIR/pellion" "$@"
