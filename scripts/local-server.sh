# Sourced by run.sh before it starts the app: the local server on 127.0.0.1:9252 (websocket
# 9253) with its data in the user's data folder, unless one answers there already. A server
# started here stops when the app (this shell's process, also after an exec) ends. Sets
# PELLION_SERVER, and PELLION_HOME per window: a leading --second argument is taken off and
# opens the window of a second user.
SERVER_HTTP_PORT="${PELLION_SERVER_HTTP_PORT:-9252}"
SERVER_WS_PORT="${PELLION_SERVER_WS_PORT:-9253}"
SERVER_DATA="${XDG_DATA_HOME:-$HOME/.local/share}/pellion-server"
SERVER_BIN="${BUILD_DIR:-$ROOT/build}/pellion-server"

pellion_server_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$SERVER_HTTP_PORT") 2>/dev/null; }

if ! pellion_server_answers; then
  mkdir -p "$SERVER_DATA"
  "$SERVER_BIN" --http "$SERVER_HTTP_PORT" --ws "$SERVER_WS_PORT" --data "$SERVER_DATA" \
    >"$SERVER_DATA/server.log" 2>&1 &
  pellion_server_pid=$!
  # Stops the server by its pid once the app's process is gone.
  (
    app_pid=$$
    while kill -0 "$app_pid" 2>/dev/null; do sleep 1; done
    kill "$pellion_server_pid" 2>/dev/null || true
  ) >/dev/null 2>&1 &
  for _ in $(seq 50); do pellion_server_answers && break; sleep 0.2; done
  echo "local server: pid $pellion_server_pid, log $SERVER_DATA/server.log"
  grep -m 2 "^demo account" "$SERVER_DATA/server.log" || true
  echo "  (demo accounts 13800000001 to 13800000020, password 123456)"
fi
export PELLION_SERVER="http://127.0.0.1:$SERVER_HTTP_PORT/get_bb_config"

pellion_window=first
if [ "${1:-}" = "--second" ]; then
  pellion_window=second
  shift
fi
export PELLION_HOME="${XDG_DATA_HOME:-$HOME/.local/share}/pellion/$pellion_window"
mkdir -p "$PELLION_HOME"
