# Sourced by run.sh: the local server on 127.0.0.1:9252 (websocket 9253) with its data in the
# user's data folder, shared by every window run.sh opens.
#
# The server belongs to the windows, not to the first of them: each window registers itself (a
# file named by its run.sh's pid under windows/), and when a window's app ends it leaves; the
# last window to leave stops the server. A server that was already answering when no run.sh
# had started one (started by hand, say) is joined but never stopped. `run.sh --stop-server`
# stops the server at once, whatever windows are open; those stay counted, so that a server a
# later window starts again is stopped only when the last of all of them closes. One lock file
# keeps the start, the joins and the leaves of windows that open or close together in order.
SERVER_HTTP_PORT="${PELLION_SERVER_HTTP_PORT:-9252}"
SERVER_WS_PORT="${PELLION_SERVER_WS_PORT:-9253}"
SERVER_DATA="${XDG_DATA_HOME:-$HOME/.local/share}/pellion-server"
SERVER_BIN="${BUILD_DIR:-$ROOT/build}/pellion-server"
SERVER_LOG="$SERVER_DATA/server.log"
SERVER_PID_FILE="$SERVER_DATA/server.pid"
SERVER_WINDOWS="$SERVER_DATA/windows"
# The SIP registrar beside the server, when kamailio is installed: loopback only, its
# credentials in $SIP_DIR written by the server, stopped with the server by its own pid.
SIP_PORT="${PELLION_SIP_PORT:-9254}"
SIP_DIR="$SERVER_DATA/sip"
SIP_PID_FILE="$SERVER_DATA/kamailio.pid"
SIP_LOG="$SERVER_DATA/kamailio.log"
SIP_CFG="$ROOT/resources/sip/kamailio.cfg"
# The silent sound server for machines that have none (see pellion_sound_server).
SOUND_DIR="$SERVER_DATA/sound"
SOUND_PID_FILE="$SERVER_DATA/sound.pid"

pellion_sip_program() { command -v kamailio 2>/dev/null || { [ -x /usr/sbin/kamailio ] && echo /usr/sbin/kamailio; }; }

pellion_server_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$SERVER_HTTP_PORT") 2>/dev/null; }
pellion_sip_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$SIP_PORT") 2>/dev/null; }

# Runs the command while holding the lock (fd 9, which nothing started inside may keep).
pellion_server_locked() {
  mkdir -p "$SERVER_WINDOWS"
  (
    flock 9
    "$@"
  ) 9>"$SERVER_DATA/run.lock"
}

# The pid in the file $1, when that process still runs and its command names $2 (a pid file
# left from an earlier run may name an unrelated process by now).
pellion_own_pid() {
  local pid
  pid="$(cat "$1" 2>/dev/null)" || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$2" || return 1
  echo "$pid"
}

# Stops the processes of pid files, given as triples (pid file, what its command names, the name
# to say): each one that runs is signalled at once, then each is waited for until it is gone
# (each takes a second or two to go: one after another, a window opened right after the last one
# closed waited for all of them) and said so.
pellion_stop_own() {
  local files=() pids=() names=() pid i
  while [ $# -ge 3 ]; do
    files+=("$1")
    if pid="$(pellion_own_pid "$1" "$2")"; then
      kill "$pid" 2>/dev/null || true
      pids+=("$pid")
      names+=("$3")
    fi
    shift 3
  done
  for i in "${!pids[@]}"; do
    for _ in $(seq 100); do kill -0 "${pids[$i]}" 2>/dev/null || break; sleep 0.1; done
    echo "${names[$i]}: pid ${pids[$i]} stopped"
  done
  rm -f "${files[@]}"
}

# The pid of the server run.sh started, when that process still runs and is that server.
pellion_server_own_pid() { pellion_own_pid "$SERVER_PID_FILE" pellion-server; }
# The same for the registrar.
pellion_sip_own_pid() { pellion_own_pid "$SIP_PID_FILE" kamailio; }

# Starts the registrar once the server has written its credentials.
pellion_sip_start() {
  local program
  program="$(pellion_sip_program)" || return 0
  pellion_sip_own_pid >/dev/null && return 0
  mkdir -p "$SERVER_DATA/sip-run"
  "$program" -f "$SIP_CFG" -DD -E -P "$SIP_PID_FILE.run" -Y "$SERVER_DATA/sip-run" \
    -A "SIP_PORT=$SIP_PORT" -A "DB_URL=\"text://$SIP_DIR\"" >"$SIP_LOG" 2>&1 9>&- &
  echo "$!" >"$SIP_PID_FILE"
  echo "SIP registrar: pid $!, 127.0.0.1:$SIP_PORT, log $SIP_LOG"
}

# A call needs a sound device: the SIP core rings on it, records the voice from it and plays the
# other side's on it. The windows use the sound server of the user's session when one answers;
# otherwise one silent PulseAudio server (a null sink and a null source: nothing is heard and
# nothing recorded, but calls ring, connect and run) is started for them in $SOUND_DIR, and
# stopped with the local server. The windows find it through PULSE_SERVER.
pellion_sound_answers() { pactl info >/dev/null 2>&1; }
pellion_sound_start() {
  pellion_own_pid "$SOUND_PID_FILE" pulseaudio >/dev/null && return 0
  mkdir -p "$SOUND_DIR"
  chmod 700 "$SOUND_DIR"
  rm -f "$SOUND_DIR/native"
  # The socket's folder is the user's alone, so the socket needs no cookie.
  PULSE_RUNTIME_PATH="$SOUND_DIR" PULSE_STATE_PATH="$SOUND_DIR" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --load="module-native-protocol-unix socket=$SOUND_DIR/native auth-anonymous=1" \
    --load="module-null-sink sink_name=pellion_silent" \
    --load="module-null-source source_name=pellion_silent_input" \
    >"$SOUND_DIR/pulseaudio.log" 2>&1 9>&- &
  echo "$!" >"$SOUND_PID_FILE"
  for _ in $(seq 50); do pellion_sound_answers && break; sleep 0.1; done
  if pellion_sound_answers; then
    echo "sound server: none was running; a silent one started for calls, pid $!, $PULSE_SERVER"
  else
    echo "sound server: the silent one did not start (log $SOUND_DIR/pulseaudio.log): calls ring silently and send no voice"
  fi
}
pellion_sound_server() {
  pellion_sound_answers && return 0
  if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v pactl >/dev/null 2>&1; then
    echo "run.sh: no sound server runs and PulseAudio is not installed (scripts/install-deps.sh): calls cannot ring or carry voice"
    return 0
  fi
  export PULSE_SERVER="unix:$SOUND_DIR/native"
  pellion_sound_answers || pellion_server_locked pellion_sound_start
}

# Under the lock: starts the server unless one answers, and registers the window $1.
pellion_server_join() {
  if ! pellion_server_answers; then
    local sip=()
    # Without kamailio the server names no registrar: logins work and calls say they are
    # not available.
    if pellion_sip_program >/dev/null; then sip=(--sip "127.0.0.1:$SIP_PORT" --sip-dir "$SIP_DIR"); fi
    "$SERVER_BIN" --http "$SERVER_HTTP_PORT" --ws "$SERVER_WS_PORT" --data "$SERVER_DATA" "${sip[@]}" \
      >"$SERVER_LOG" 2>&1 9>&- &
    echo "$!" >"$SERVER_PID_FILE"
    for _ in $(seq 50); do pellion_server_answers && break; sleep 0.2; done
    echo "local server: pid $!, log $SERVER_LOG"
    if [ ${#sip[@]} -gt 0 ]; then pellion_sip_start; fi
    grep -m 2 "^demo account" "$SERVER_LOG" || true
    echo "  (demo accounts 13800000001 to 13800000022; the log lists each, with its password while it is the seeded one)"
  else
    # Not one of ours: it stays when the windows close.
    pellion_server_own_pid >/dev/null || rm -f "$SERVER_PID_FILE"
    # A server that keeps its registrar credentials here names the registrar in its login
    # reply, whoever started it (an earlier window, or a hand with these folders): without the
    # registrar its users could not call, so it starts now unless something answers there.
    if [ -s "$SIP_DIR/subscriber" ] && ! pellion_sip_answers; then pellion_sip_start; fi
  fi
  : >"$SERVER_WINDOWS/$1"
}

# Stops the server run.sh started, if it runs, and waits until it is gone; the registrar (SIGTERM
# to its main process ends all of its processes) and the sound server go with it.
pellion_server_stop_own() {
  pellion_stop_own "$SERVER_PID_FILE" pellion-server "local server" "$SIP_PID_FILE" kamailio "SIP registrar" \
    "$SOUND_PID_FILE" pulseaudio "sound server"
}

# Under the lock: forgets the windows whose run.sh is gone (closed, or killed before it could
# leave).
pellion_server_forget_gone() {
  local f
  for f in "$SERVER_WINDOWS"/*; do
    [ -e "$f" ] || continue
    kill -0 "${f##*/}" 2>/dev/null || rm -f "$f"
  done
}

# Under the lock: the window $1 leaves (with any window whose run.sh is gone); the last one
# stops the server.
pellion_server_leave() {
  rm -f "$SERVER_WINDOWS/$1"
  pellion_server_forget_gone
  if [ -z "$(ls -A "$SERVER_WINDOWS")" ]; then pellion_server_stop_own; fi
}

# Under the lock: `run.sh --stop-server`. The windows still open stay counted: they are the
# server's again once a window starts it anew, and the last of them to close stops it.
pellion_server_stop_now() {
  if pellion_server_own_pid >/dev/null; then
    pellion_server_stop_own
  else
    echo "local server: none started by run.sh is running"
  fi
  pellion_server_forget_gone
}

# The window of this shell (run.sh, which waits for its app) joins; once the shell ends it
# leaves. Codes the server would text (registration, password reset) are printed on its console,
# which is its log: they are shown in this window's terminal as well while the window is open.
pellion_server_open_window() {
  local window=$$
  pellion_server_locked pellion_server_join "$window"
  (
    trap '' HUP
    while kill -0 "$window" 2>/dev/null; do sleep 1; done
    pellion_server_locked pellion_server_leave "$window"
  ) >/dev/null 2>&1 &
  tail --pid="$window" -n 0 -F "$SERVER_LOG" 2>/dev/null |
    grep --line-buffered -E "^(sms code|new password) " &
  export PELLION_SERVER="http://127.0.0.1:$SERVER_HTTP_PORT/get_bb_config"
}

# PELLION_HOME per window: a leading --second argument (taken off by the caller) opens the
# window of a second user. Each window also gets a position of its own (PELLION_POSITION) near
# the demo organisation, so that the maps find its people without a location service; one the
# caller set, even empty (the desktop's location service then), is kept.
pellion_window_home() {
  export PELLION_HOME="${XDG_DATA_HOME:-$HOME/.local/share}/pellion/$1"
  mkdir -p "$PELLION_HOME"
  export PELLION_POSITION="${PELLION_POSITION-$(pellion_window_position "$1")}"
}

# The demo position of window $1 (first, second, window3, ...): "latitude,longitude" (WGS-84)
# in central 上海, where the demo organisation's people stand, a few hundred metres apart from
# window to window (eight to a row, then the next row east).
pellion_window_position() {
  local n
  case "$1" in
    first) n=1 ;;
    second) n=2 ;;
    window*) n="${1#window}" ;;
    *) n=1 ;;
  esac
  awk -v n="$n" 'BEGIN { i = n - 1; printf "%.4f,%.4f\n", 31.2240 + 0.0020 * (i % 8), 121.4660 + 0.0030 * (int(i / 8) % 8) }'
}
