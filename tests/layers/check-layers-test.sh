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
  mkdir -p "$WORK/tree/src/platform/foundation" "$WORK/tree/src/app/Foundation" \
    "$WORK/tree/src/app/Storage" "$WORK/tree/src/app/Widgets" "$WORK/tree/src/app/MainViews/Home" \
    "$WORK/tree/src/app/Shell"
  cd "$WORK/tree/src"
  printf '#pragma once\n' > platform/foundation/Clock.h
  printf '#pragma once\n#include "foundation/Clock.h"\n' > app/Foundation/PNLogging.h
  printf '#include "Foundation/PNLogging.h"\n#include "foundation/Clock.h"\n' > app/Storage/DB.cpp
  printf '#pragma once\n#include "Storage/DB.h"\n' > app/Widgets/PNAvatarView.h
  printf '#pragma once\n' > app/Storage/DB.h
  printf '#include "Home.h"\n#include "Widgets/PNAvatarView.h"\n#include <QtCore/QString>\n' > app/MainViews/Home/Home.cpp
  printf '#pragma once\n' > app/MainViews/Home/Home.h
  printf '#include "MainViews/Home/Home.h"\n' > app/Shell/AppShell.cpp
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
store includes the kit|Storage/DB.cpp|#include "Widgets/PNAvatarView.h"\n|src/app/Storage/DB.cpp:3: stores may not include "Widgets/PNAvatarView.h" (uikit)
a feature includes the shell|MainViews/Home/Home.h|\n#include "Shell/AppShell.h"\n|src/app/MainViews/Home/Home.h:3: features may not include "Shell/AppShell.h" (shell)
a relative include climbs up|Foundation/PNLogging.h|#include "../Storage/DB.h"\n|src/app/Foundation/PNLogging.h:3: foundation may not include "../Storage/DB.h" (stores)
the platform includes the app|../platform/foundation/Clock.h|#include "Foundation/PNLogging.h"\n|src/platform/foundation/Clock.h:2: platform may not include "Foundation/PNLogging.h" (foundation)
a folder outside every layer|Gadgets/Thing.cpp|// new\n|src/app/Gadgets/Thing.cpp:1: in no layer
CASES

exit "$failed"
