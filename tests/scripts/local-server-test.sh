#!/usr/bin/env bash
# run.sh's local server belongs to all its windows: closing the first window leaves the server
# to the second, the last window to close stops it, `run.sh --stop-server` stops it at once (the
# windows open then still count once a later window starts it again), and
# a server that run.sh did not start is never stopped by it, though its registrar is started
# when it names one. Codes the server prints on its console reach the window's terminal. On a
# machine without a sound server the first window starts a silent one that every window uses
# and that stops with the server.
#
# Each "window" is a shell that sources scripts/local-server.sh as run.sh does and then waits
# for its app, here a wait on a fifo the test closes. Usage: local-server-test.sh BUILD_DIR
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD_DIR="$(cd "$1" && pwd)"
work="$(mktemp -d)"
export XDG_DATA_HOME="$work/data"
read -r PELLION_SERVER_HTTP_PORT PELLION_SERVER_WS_PORT PELLION_SIP_PORT < <(python3 -c '
import socket
s = [socket.socket() for _ in range(3)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
export PELLION_SERVER_HTTP_PORT PELLION_SERVER_WS_PORT PELLION_SIP_PORT BUILD_DIR ROOT
# No sound server of a desktop session answers here, whatever the machine runs.
export PULSE_SERVER="unix:$work/no-sound-server"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$PELLION_SERVER_HTTP_PORT") 2>/dev/null; }
# Waits until the condition holds, up to 30 s (the watcher looks once a second).
until_true() { for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done; return 1; }
not() { ! "$@"; }

# Opens window $1: it joins the server and runs until its fifo is written.
declare -A window_pid
open_window() {
  mkfifo "$work/$1.fifo"
  bash -c 'source "$ROOT/scripts/local-server.sh"; pellion_server_open_window; pellion_sound_server
    echo "sound: $PULSE_SERVER"; read -r _ <"$0"' \
    "$work/$1.fifo" >"$work/$1.out" 2>&1 &
  window_pid[$1]=$!
  until_true test -e "$XDG_DATA_HOME/pellion-server/windows/${window_pid[$1]}" || fail "window $1 did not join"
  answers || fail "window $1: no server answers"
}
close_window() {
  echo >"$work/$1.fifo"
  wait "${window_pid[$1]}" || true
}
# Waits until the closed window $1 has left: its registration is gone and so is the lock its
# leave holds while it stops what it stops.
window_left() {
  until_true test ! -e "$XDG_DATA_HOME/pellion-server/windows/${window_pid[$1]}" || fail "the $1 window never left"
  flock "$XDG_DATA_HOME/pellion-server/run.lock" true
}
cleanup() {
  for w in "${!window_pid[@]}"; do kill "${window_pid[$w]}" 2>/dev/null || true; done
  (source "$ROOT/scripts/local-server.sh"; pellion_server_locked pellion_server_stop_now) >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Two windows; the first closes and the second keeps its server; the last one stops it.
open_window first
grep -q "^local server: pid" "$work/first.out" || fail "the first window did not start the server"
server_pid="$(cat "$XDG_DATA_HOME/pellion-server/server.pid")"
# With kamailio installed the registrar starts beside the server, on the loopback, with the
# credentials the server wrote.
sip_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$PELLION_SIP_PORT") 2>/dev/null; }
sip_pid=""
if command -v kamailio >/dev/null 2>&1 || [ -x /usr/sbin/kamailio ]; then
  until_true sip_answers || fail "the SIP registrar did not start beside the server"
  sip_pid="$(cat "$XDG_DATA_HOME/pellion-server/kamailio.pid" 2>/dev/null)"
  [ -s "$XDG_DATA_HOME/pellion-server/sip/subscriber" ] || fail "the server wrote no subscriber table"
fi
open_window second
grep -q "^local server: pid" "$work/second.out" && fail "the second window started a server of its own"
# The silent sound server: started by the first window, used by both.
sound_pid=""
if command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1; then
  silent="unix:$XDG_DATA_HOME/pellion-server/sound/native"
  until_true grep -q "^sound: " "$work/second.out" || fail "the second window never got to its sound server"
  grep -q "^sound server: none was running; a silent one started" "$work/first.out" ||
    fail "no silent sound server started: $(cat "$work/first.out")"
  grep -q "^sound server: " "$work/second.out" && fail "the second window started a second sound server"
  for w in first second; do grep -qx "sound: $silent" "$work/$w.out" || fail "the $w window was not given the silent sound server"; done
  PULSE_SERVER="$silent" pactl info >/dev/null 2>&1 || fail "the silent sound server does not answer"
  PULSE_SERVER="$silent" pactl list short sources | grep -q . || fail "the silent sound server has no source to record from"
  sound_pid="$(cat "$XDG_DATA_HOME/pellion-server/sound.pid")"
fi
close_window first
window_left first
answers || fail "closing the first window stopped the server under the second"

# The server's console codes show in the open window's terminal.
echo "sms code for 13800000021 (type 1): 123456" >>"$XDG_DATA_HOME/pellion-server/server.log"
until_true grep -q "^sms code for 13800000021" "$work/second.out" || fail "the registration code did not reach the terminal"

# A third window: the first two close and the server stays for it.
open_window third
close_window second
window_left second
answers || fail "closing the first two windows stopped the server under the third"
close_window third
until_true not answers || fail "the last window closed and the server still runs"
until_true not kill -0 "$server_pid" 2>/dev/null || fail "the server process outlived the last window"
if [ -n "$sound_pid" ]; then
  until_true not kill -0 "$sound_pid" 2>/dev/null || fail "the silent sound server outlived the server"
fi
if [ -n "$sip_pid" ]; then
  until_true not kill -0 "$sip_pid" 2>/dev/null || fail "the SIP registrar outlived the server"
  until_true not sip_answers || fail "the SIP registrar still answers after the server stopped"
fi

# --stop-server stops it under an open window. That window stays counted: a window opened next
# starts the server (with its registrar and sound server) again, and closing it leaves them to
# the window opened before; the last of the two to close stops them.
open_window stopped
bash "$ROOT/scripts/run.sh" --stop-server >"$work/stop.out" 2>&1 || fail "run.sh --stop-server failed"
answers && fail "run.sh --stop-server left the server running"
open_window restarting
grep -q "^local server: pid" "$work/restarting.out" || fail "the window opened after --stop-server did not start the server"
close_window restarting
window_left restarting
answers || fail "closing the window that started the server again stopped it under the window opened before"
[ -n "$sip_pid" ] && { sip_answers || fail "closing the window that started the server again stopped the registrar under the window opened before"; }
[ -n "$sound_pid" ] && { PULSE_SERVER="$silent" pactl info >/dev/null 2>&1 || fail "closing the window that started the server again stopped the sound server under the window opened before"; }
close_window stopped
until_true not answers || fail "the last window closed and the server it was left still runs"
if [ -n "$sound_pid" ]; then
  until_true not env PULSE_SERVER="$silent" pactl info || fail "the last window closed and the sound server still runs"
fi

# A window number run.sh cannot use is refused before anything starts.
bash "$ROOT/scripts/run.sh" --window x >"$work/bad.out" 2>&1 && fail "run.sh --window x was taken"
grep -q "needs a window number" "$work/bad.out" || fail "run.sh --window x did not say why"

# A server run.sh did not start is joined and left running.
"$BUILD_DIR/pellion-server" --http "$PELLION_SERVER_HTTP_PORT" --ws "$PELLION_SERVER_WS_PORT" \
  --data "$work/foreign" >/dev/null 2>&1 &
foreign=$!
until_true answers || fail "the foreign server did not start"
open_window fourth
close_window fourth
window_left fourth
answers || fail "a server run.sh did not start was stopped"
kill "$foreign"; wait "$foreign" 2>/dev/null || true

# A server that answers without its registrar (started by hand with run.sh's folders, or left
# by a run whose registrar ended) names the registrar in its login reply: a window that joins it
# starts the registrar, and the last window to leave stops the registrar only.
if [ -n "$sip_pid" ]; then
  "$BUILD_DIR/pellion-server" --http "$PELLION_SERVER_HTTP_PORT" --ws "$PELLION_SERVER_WS_PORT" \
    --data "$XDG_DATA_HOME/pellion-server" --sip "127.0.0.1:$PELLION_SIP_PORT" \
    --sip-dir "$XDG_DATA_HOME/pellion-server/sip" >/dev/null 2>&1 &
  by_hand=$!
  until_true answers || fail "the server started by hand did not start"
  sip_answers && fail "a registrar answers before any window joined"
  open_window fifth
  until_true sip_answers || fail "a window joined a server that names a registrar and none started"
  close_window fifth
  window_left fifth
  until_true not sip_answers || fail "the registrar outlived the last window"
  answers || fail "a server run.sh did not start was stopped"
  kill "$by_hand"; wait "$by_hand" 2>/dev/null || true
fi

# Each window run.sh opens has a position of its own among the demo organisation's people in
# 上海; a position the caller set, even an empty one (the desktop's service), is kept.
window_position() {
  (
    [ "$2" = unset ] && unset PELLION_POSITION || export PELLION_POSITION="$2"
    source "$ROOT/scripts/local-server.sh"
    pellion_window_home "$1"
    echo "${PELLION_POSITION-unset}"
  )
}
declare -A seen_position=()
for w in first second window3 window9; do
  p="$(window_position "$w" unset)"
  awk -v p="$p" 'BEGIN { exit !(split(p, c, ",") == 2 && c[1] >= 31.20 && c[1] <= 31.26 && c[2] >= 121.44 && c[2] <= 121.50) }' ||
    fail "window $w has no position near the demo organisation: '$p'"
  [ -n "${seen_position[$p]+set}" ] && fail "windows ${seen_position[$p]} and $w share the position $p"
  seen_position[$p]="$w"
done
[ "$(window_position second "30.5,114.3")" = "30.5,114.3" ] || fail "a position the caller set was replaced"
[ "$(window_position second "")" = "" ] || fail "an empty position (the desktop's service) was replaced"

[ "$failures" -eq 0 ] && echo "local server ownership: all cases pass"
exit "$failures"
