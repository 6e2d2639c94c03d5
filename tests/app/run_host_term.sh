#!/usr/bin/env bash
# scripts/run-host without a display, ended by SIGTERM: the application, its X server, every
# stand-in and the X authority folder are gone afterwards. Its peers listen on ports of their own,
# named in its deployment file, also when the ports of sim/deployment.ini are taken (as by another
# checkout's run). Its device tree, deployment file and peers' files are in a temporary directory of
# its own (OCULANE_HOST_DIR), so that two runs of the same build tree's tests never share them.
#   run_host_term.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
top=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "$build/app/tessaview")
host=$(mktemp -d)
log=$(mktemp)

descendants() {
  local pid
  for pid in $(pgrep -P "$1" || true); do
    echo "$pid"
    descendants "$pid"
  done
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$(($1 * 10))
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
fail() {
  echo "FAIL: $*" >&2
  echo "--- run-host said:" >&2
  cat "$log" >&2
  exit 1
}

# The ports sim/deployment.ini names, held here where they are free.
/usr/bin/python3 -c '
import signal, socket
held = []
for port in (15000, 18631, 2465):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
        s.listen()
        held.append(s)
    except OSError:
        pass
print("holding", flush=True)
signal.pause()
' >"$log.holder" &
holder=$!
wait_for 60 grep -q holding "$log.holder" || fail "the port holder did not start"

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XAUTHORITY OCULANE_BUILD_DIR="$build" \
  OCULANE_HOST_DIR="$host" setsid "$top/scripts/run-host" >"$log" 2>&1 &
runner=$!
cleanup() {
  kill -KILL -- "-$runner" 2>/dev/null || true
  kill -KILL "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  rm -f "$log" "$log.holder"
  rm -rf "$host"
}
trap cleanup EXIT

app_running() {
  local pid
  for pid in $(descendants "$runner"); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] && return 0
  done
  return 1
}
# The build is up to date, so this is the start of the stand-ins, the X server and the program.
wait_for 240 app_running || fail "the application did not start"
grep -q "No display: running under Xvfb" "$log" || fail "not under Xvfb"
started=$(descendants "$runner")
xvfb=$(for pid in $started; do
  if [ "$(basename "$(readlink "/proc/$pid/exe" 2>/dev/null)")" = Xvfb ]; then echo "$pid"; fi
done)
[ -n "$xvfb" ] || fail "no X server among: $(ps -o pid=,args= -p "$(echo $started | tr ' ' ,)")"
auth=$(tr '\0' '\n' <"/proc/$xvfb/cmdline" | sed -n '/^-auth$/{n;p}')
[ -n "$auth" ] && [ -f "$auth" ] || fail "no X authority file of the X server"

# Each peer the deployment file names is one this run started.
deployment="$host/deployment.ini"
in_group() { sed -n "/^\[$1\]/,/^\[/ s/^$2=//p" "$deployment"; }
for peer in "screening $(in_group screening port)" \
  "cloud_printer $(in_group cloud_printer url | sed -n 's#^http://127\.0\.0\.1:\([0-9]*\)/.*#\1#p')" \
  "mail $(in_group mail port)"; do
  set -- $peer
  [ -n "${2:-}" ] || fail "no port for $1 in $deployment"
  listener=$(ss -Hltnp "sport = :$2" | sed -n 's/.*pid=\([0-9]*\).*/\1/p' | head -n 1)
  echo "$started" | grep -qx "${listener:-none}" ||
    fail "$1: port $2 of $deployment is not one of this run's peers (listener: ${listener:-none})"
done

kill -TERM "$runner"
runner_gone() { ! kill -0 "$runner" 2>/dev/null; }
wait_for 120 runner_gone || fail "run-host did not end after SIGTERM"
all_gone() {
  local pid
  for pid in $started; do
    kill -0 "$pid" 2>/dev/null && return 1
  done
  ! pgrep -f "$host" >/dev/null
}
wait_for 60 all_gone || fail "left running: $(ps -o pid=,args= -p "$(echo $started | tr ' ' ,)" || true) $(pgrep -af "$host" || true)"
[ ! -e "$(dirname "$auth")" ] || fail "the X authority folder $(dirname "$auth") is left"
echo "run-host ended everything it started on SIGTERM"
