#!/usr/bin/env bash
# Configures and builds into build/ (or $PELLION_BUILD_DIR) with $PELLION_JOBS jobs (default: all
# cores). Arguments name targets (for example: scripts/build.sh test_ui); none builds everything.
set -euo pipefail
source "$(dirname "$0")/common.sh"
pellion_build "$@"
