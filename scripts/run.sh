#!/usr/bin/env bash
# The main job: installs what is missing, builds, and opens the app window. With no display
# it runs under Xvfb. It starts the local server unless one runs; --second opens a second user's
# window. Extra arguments pass to the app.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
bash scripts/install-deps.sh
bash scripts/build.sh
source scripts/local-server.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/pellion "$@"
fi
exec build/pellion "$@"
