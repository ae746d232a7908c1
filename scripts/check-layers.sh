#!/usr/bin/env bash
# Checks that the app's includes point down the layers only (README, Layout). A file's layer is
# the first folder of its path under src/app (src/platform is the layer below them all), in the
# order CMakeLists.txt builds them (its PELLION_LAYERS, read from this script's tree). A quoted
# include that reaches a higher layer fails with file:line, and so does a file under src/app
# outside every layer's folder, and a header path that both src/app and src/platform hold (an
# include of it would depend on the search order).
#
#   scripts/check-layers.sh            checks this tree
#   scripts/check-layers.sh DIR        checks the tree at DIR (its src/app and src/platform)
set -euo pipefail
HERE="$(cd "$(dirname "$0")/.." && pwd)"
ROOT="${1:-$HERE}"
exec python3 - "$ROOT" "$HERE/CMakeLists.txt" <<'PY'
import os, re, sys

# Bottom to top; a layer may include from its own folder and every one before it.
with open(sys.argv[2], encoding="utf-8") as fh:
    ORDER = ["platform"] + re.search(r"set\(PELLION_LAYERS ([^)]*)\)", fh.read()).group(1).split()
rank = {name: i for i, name in enumerate(ORDER)}

root = sys.argv[1]
app = os.path.join(root, "src", "app")
plat = os.path.join(root, "src", "platform")
plat_tops = set(os.listdir(plat)) if os.path.isdir(plat) else set()

def layer_of_app(rel):
    """The layer of a path under src/app: its first folder, when that names a layer."""
    top = rel.split("/")[0]
    return top if top in rank and top != "platform" and "/" in rel else None

def layer_of_include(includer_dir, text):
    """The layer an include names: the includer's folder, src/app, then src/platform."""
    local = os.path.normpath(os.path.join(includer_dir, text))
    if os.path.exists(local):
        if local.startswith(app + os.sep):
            return layer_of_app(os.path.relpath(local, app))
        if local.startswith(plat + os.sep):
            return "platform"
        return None  # beside the tree (generated or system)
    rel = os.path.normpath(text)
    if os.path.exists(os.path.join(app, rel)):
        return layer_of_app(rel)
    if os.path.exists(os.path.join(plat, rel)):
        return "platform"
    if layer_of_app(rel):
        return layer_of_app(rel)
    if rel.split("/")[0] in plat_tops:
        return "platform"
    return None

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
failures = []
sources = []
for top, own in ((plat, "platform"), (app, None)):
    for d, _, files in os.walk(top):
        for f in sorted(files):
            if f.endswith((".h", ".cpp", ".hpp", ".cc", ".cxx")):
                sources.append((os.path.join(d, f), own))
for path, own in sorted(sources):
    shown = os.path.relpath(path, root)
    rel = os.path.relpath(path, app) if own is None else None
    mine = own or layer_of_app(rel)
    if mine is None:
        failures.append(f"{shown}:1: in no layer; put it in one of src/app/{{{','.join(ORDER[1:])}}}/")
        continue
    if own is None and os.path.exists(os.path.join(plat, rel)):
        failures.append(f"{shown}:1: src/platform holds the same path; rename one")
    with open(path, encoding="utf-8", errors="replace") as fh:
        for n, line in enumerate(fh, 1):
            m = include.match(line)
            if not m:
                continue
            theirs = layer_of_include(os.path.dirname(path), m.group(1))
            if theirs is None or rank[theirs] <= rank[mine]:
                continue
            failures.append(f"{shown}:{n}: {mine} may not include \"{m.group(1)}\" ({theirs})")

for f in failures:
    print(f)
if failures:
    print(f"check-layers: {len(failures)} include(s) against the layers' order", file=sys.stderr)
    sys.exit(1)
print(f"check-layers: {len(sources)} files, every include points down")
PY
