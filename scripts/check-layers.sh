#!/usr/bin/env bash
# Checks that the app's includes point down the layers only (README, Layout). Every quoted
# include in src/platform and src/app is found in the table below; one that reaches a layer
# the includer may not use fails with file:line. A file under src/app outside every layer's
# folders fails too, so that a new folder gets its place in the table.
#
#   scripts/check-layers.sh            checks this tree
#   scripts/check-layers.sh DIR        checks the tree at DIR (its src/app and src/platform)
set -euo pipefail
ROOT="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
exec python3 - "$ROOT" <<'PY'
import os, re, sys

# layer        folders (under src/app; "@platform" is src/platform)                    may include
TABLE = """
platform     @platform                                                                 -
foundation   Foundation                                                                platform
stores       Storage                                                                   foundation platform
uikit        Widgets                                                                   stores foundation platform
client       Tools/Data Tools/GetData Tools/PNFileCache Tools/Media Tools/Linphone NoticeManager uikit stores foundation platform
basescreens  AppCore                                                                   client uikit stores foundation platform
features     Tools/InputBar Tools/Voice Tools/Picture Tools/Share MainViews            basescreens client uikit stores foundation platform
shell        Shell                                                                     features basescreens client uikit stores foundation platform
"""

# Upward includes that are still there, each to be replaced by a hook or a move; a line here
# is debt, never a way out for new code. "includer -> included", paths under src/app.
KNOWN = """
"""

layers = []  # (name, [folders], {may include})
for line in TABLE.strip().splitlines():
    words = line.split()
    name = words[0]
    folders = [w for w in words[1:] if "/" in w or w[0].isupper() or w.startswith("@")]
    rest = words[1 + len(folders):]
    allowed = set() if rest == ["-"] else set(rest)
    layers.append((name, folders, allowed | {name}))
known = {tuple(p.strip() for p in l.split("->")) for l in KNOWN.strip().splitlines() if l.strip()}

root = sys.argv[1]
app = os.path.join(root, "src", "app")
plat = os.path.join(root, "src", "platform")
plat_tops = set(os.listdir(plat)) if os.path.isdir(plat) else set()

def layer_of_app(rel):
    """The layer of a path under src/app, by its longest matching folder."""
    best, best_len = None, -1
    for name, folders, _ in layers:
        for f in folders:
            if (rel == f or rel.startswith(f + "/")) and len(f) > best_len:
                best, best_len = name, len(f)
    return best

def layer_of_include(includer_dir, text):
    """The layer an include names: the includer's folder, src/app, then src/platform."""
    local = os.path.normpath(os.path.join(includer_dir, text))
    if os.path.exists(local):
        if local.startswith(app + os.sep):
            return layer_of_app(os.path.relpath(local, app)), os.path.relpath(local, app)
        if local.startswith(plat + os.sep):
            return "platform", None
        return None, None  # beside the tree (generated or system)
    if os.path.exists(os.path.join(app, text)) or text.split("/")[0] in {
            f.split("/")[0] for _, fs, _ in layers for f in fs if not f.startswith("@")}:
        rel = os.path.normpath(text)
        return layer_of_app(rel), rel
    if text.split("/")[0] in plat_tops:
        return "platform", None
    return None, None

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
        failures.append(f"{shown}:1: in no layer; give its folder a row in scripts/check-layers.sh")
        continue
    allowed = next(a for n, _, a in layers if n == mine)
    with open(path, encoding="utf-8", errors="replace") as fh:
        for n, line in enumerate(fh, 1):
            m = include.match(line)
            if not m:
                continue
            theirs, target = layer_of_include(os.path.dirname(path), m.group(1))
            if theirs is None or theirs in allowed:
                continue
            if rel is not None and (rel, target) in known:
                continue
            failures.append(f"{shown}:{n}: {mine} may not include \"{m.group(1)}\" ({theirs})")

for f in failures:
    print(f)
if failures:
    print(f"check-layers: {len(failures)} include(s) against the layers' order", file=sys.stderr)
    sys.exit(1)
print(f"check-layers: {len(sources)} files, every include points down")
PY
