#!/usr/bin/env bash
# The layer check on a small tree: a clean tree passes, and each planted include that points
# up or sideways fails with its file and line.
set -uo pipefail
CHECK="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failed=0

make_tree() {
  rm -rf "$WORK/tree"
  mkdir -p "$WORK/tree/src/platform/foundation" "$WORK/tree/src/app/foundation" \
    "$WORK/tree/src/app/stores" "$WORK/tree/src/app/uikit" "$WORK/tree/src/app/features/Home" \
    "$WORK/tree/src/app/shell"
  cd "$WORK/tree/src"
  printf '#pragma once\n' > platform/foundation/Clock.h
  printf '#pragma once\n#include "foundation/Clock.h"\n' > app/foundation/PNLogging.h
  printf '#include "foundation/PNLogging.h"\n#include "foundation/Clock.h"\n' > app/stores/DB.cpp
  printf '#pragma once\n#include "stores/DB.h"\n' > app/uikit/PNAvatarView.h
  printf '#pragma once\n' > app/stores/DB.h
  printf '#include "Home.h"\n#include "uikit/PNAvatarView.h"\n#include <QtCore/QString>\n' > app/features/Home/Home.cpp
  printf '#pragma once\n' > app/features/Home/Home.h
  printf '#include "features/Home/Home.h"\n' > app/shell/AppShell.cpp
}

# expect <case> <wanted exit status> <text the output must hold>
expect() {
  local out status=0
  out="$(bash "$CHECK" "$WORK/tree" 2>&1)" || status=$?
  if [ "$status" -ne "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
    echo "FAIL: $1 (exit status $status, wanted $2 and \"$3\"):"
    echo "$out"
    failed=1
  else
    echo "ok: $1"
  fi
}

make_tree
expect "a clean tree passes" 0 "every include points down"

# case | file | its text | the message it must give
while IFS='|' read -r name file text want; do
  make_tree
  mkdir -p "$(dirname "app/$file")"
  printf '%b' "$text" >> "app/$file"
  expect "$name" 1 "$want"
done <<'CASES'
store includes the kit|stores/DB.cpp|#include "uikit/PNAvatarView.h"\n|src/app/stores/DB.cpp:3: stores may not include "uikit/PNAvatarView.h" (uikit)
a feature includes the shell|features/Home/Home.h|\n#include "shell/AppShell.h"\n|src/app/features/Home/Home.h:3: features may not include "shell/AppShell.h" (shell)
a relative include climbs up|foundation/PNLogging.h|#include "../stores/DB.h"\n|src/app/foundation/PNLogging.h:3: foundation may not include "../stores/DB.h" (stores)
the platform includes the app|../platform/foundation/Clock.h|#include "foundation/PNLogging.h"\n|src/platform/foundation/Clock.h:2: platform may not include "foundation/PNLogging.h" (foundation)
a folder outside every layer|Gadgets/Thing.cpp|// new\n|src/app/Gadgets/Thing.cpp:1: in no layer
a path both trees hold|foundation/Clock.h|#pragma once\n|src/app/foundation/Clock.h:1: src/platform holds the same path
CASES

exit "$failed"
