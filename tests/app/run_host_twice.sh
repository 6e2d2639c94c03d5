#!/usr/bin/env bash
# Two scripts/run-host of one checkout. A second run in the host folder of a running one refuses
# at once, suggesting the same command (its arguments too) with OCULANE_HOST_DIR, starts nothing
# and leaves the first run alone: its IR rotor stand-in strobing, its supplicant on its control
# socket, its deployment file as it was. A run with a host folder of its own works beside the
# first, each with its own rotor and supplicant.
# Once a run has ended, its folder takes a new run. The runs are offscreen (no X server). They build
# nothing (a stand-in cmake), and the build tree is left as it was. The host folders are reached
# through a symlink, which run-host resolves (its words and its sockets name the resolved folders).
#   run_host_twice.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
top=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "$build/app/tessaview")
# shellcheck source=waitfor.sh
. "$(dirname "$0")/waitfor.sh"
# shellcheck source=keeptree.sh
. "$(dirname "$0")/keeptree.sh"
scratch=$(linked_temp_folder)
shared="$scratch/shared"
own="$scratch/own"

runners=()
cleanup() {
  local runner
  for runner in "${runners[@]}"; do
    kill -KILL -- "-$runner" 2>/dev/null || true
  done
  drop_temp_folder "$scratch"
}
trap cleanup EXIT

keep_tree "$build" "$scratch/standin"
tree=$(tree_state "$build")
fail() {
  local log
  echo "FAIL: $*" >&2
  for log in "$scratch"/*.log; do
    echo "--- $(basename "$log" .log) said:" >&2
    cat "$log" >&2
  done
  exit 1
}

# Starts scripts/run-host on host folder $1 in a session of its own, its output in $scratch/$2.log,
# with the arguments after them; its process id (also its session's) in $run.
start_run() {
  local host=$1 name=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY QT_QPA_PLATFORM=offscreen PATH="$scratch/standin:$PATH" \
    OCULANE_BUILD_DIR="$build" OCULANE_HOST_DIR="$host" setsid "$top/scripts/run-host" "$@" >"$scratch/$name.log" 2>&1 &
  run=$!
  runners+=("$run")
}
# The application runs in a session of its own, a child of run-host.
app_running() {
  local pid
  for pid in $(pgrep -P "$1" || true); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] && return 0
  done
  return 1
}
ended() { ! kill -0 "$1" 2>/dev/null; }
# The run of session $1 has started its application or ended (refused, or failed).
settled() { ended "$1" || app_running "$1"; }
# The stand-ins run in sessions of their own; the rotor is a child of the run that started it.
rotor_of() { pgrep -P "$1" -f "sim/ir-rotor" || true; }
strobe_count() { cat "$1/root/sys/devices/platform/ir-rotor/strobe_count" 2>/dev/null || true; }
strobe_past() { [ "$(strobe_count "$1")" -gt "$2" ] 2>/dev/null; }
# Whether process $1 holds the run-host.lock of host folder $2, as all that a run starts does.
holds_lock() {
  local lock fd
  lock=$(realpath "$2/run-host.lock")
  for fd in /proc/"$1"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$lock" ] && return 0
  done
  return 1
}
# The supplicant on the control socket of host folder $1 answers and is one that the run of that
# folder started.
supplicant_of() {
  local socket owner
  socket="$(realpath -m "$1")/root/var/run/wpa_supplicant/wlan0"
  /usr/bin/python3 - "$socket" "$scratch" <<'PING' || return 1
import os, socket, sys
local = os.path.join(sys.argv[2], "ping-%d" % os.getpid())
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(local)
try:
    s.settimeout(30)
    s.sendto(b"PING", sys.argv[1])
    sys.exit(0 if s.recv(4096).strip() == b"PONG" else 1)
finally:
    os.unlink(local)
PING
  owner=$(ss -Hxap src "$socket" | sed -n 's/.*pid=\([0-9]*\).*/\1/p')
  owner=${owner%%$'\n'*}
  [ -n "$owner" ] && holds_lock "$owner" "$1"
}
# The run of session $2 on host folder $1 has its application up, its IR rotor strobing and its
# supplicant answering on its own socket.
check_run() {
  local host=$1 session=$2 name=$3 count rotor
  rotor=$(rotor_of "$session")
  [ -n "$rotor" ] || fail "$name: no IR rotor stand-in running"
  count=$(strobe_count "$host")
  [ -n "$count" ] || fail "$name: the IR rotor stand-in wrote no strobe count"
  wait_for 60 strobe_past "$host" "$count" || fail "$name: the IR rotor stand-in does not strobe"
  kill -0 "$rotor" 2>/dev/null || fail "$name: the IR rotor stand-in ended"
  supplicant_of "$host" || fail "$name: its control socket is not answered by its own supplicant"
  app_running "$session" || fail "$name: the application is not running"
}

start_run "$shared" first
first=$run
wait_for 240 settled "$first" && app_running "$first" || fail "the first run did not start its application"
check_run "$shared" "$first" "first run"
rotor=$(rotor_of "$first")
cp "$shared/deployment.ini" "$scratch/deployment.before"

# The same folder again, for the camera tools: refused before it starts anything.
start_run "$shared" second --cameratools --page "camera test"
second=$run
wait_for 240 settled "$second" || fail "the second run neither ended nor started"
ended "$second" || fail "a second run in the same host folder started beside the first"
status=0
wait "$second" || status=$?
[ "$status" -ne 0 ] || fail "the second run ended with 0"
shared_real=$(realpath "$shared")
grep -qF "another run uses the host folder $shared_real." "$scratch/second.log" || fail "the refusal does not name the folder"
grep -qxF "  OCULANE_HOST_DIR=$shared_real-2 OCULANE_BUILD_DIR=$build $top/scripts/run-host --cameratools --page camera\\ test" \
  "$scratch/second.log" || fail "the refusal does not suggest the same command with a folder of its own"
left=$(pgrep -s "$second" || true)
[ -z "$left" ] || fail "the refused run left running: $(ps -o pid=,args= -p "$(echo $left | tr ' ' ,)")"
[ "$(rotor_of "$first")" = "$rotor" ] || fail "the first run's IR rotor stand-in changed"
cmp -s "$scratch/deployment.before" "$shared/deployment.ini" || fail "the refused run changed the deployment file"
check_run "$shared" "$first" "first run after the refusal"

# A folder of its own: both runs work side by side.
start_run "$own" own
own_run=$run
wait_for 240 settled "$own_run" && app_running "$own_run" || fail "the run with a folder of its own did not start its application"
check_run "$own" "$own_run" "run with a folder of its own"
check_run "$shared" "$first" "first run beside another"

# The first run ends; its folder takes a new run at once.
kill -TERM "$first"
wait "$first" || true
start_run "$shared" again
again=$run
wait_for 240 settled "$again" || fail "the new run in the ended run's folder neither ended nor started"
app_running "$again" || fail "the folder of an ended run refused a new run"
check_run "$shared" "$again" "new run in the ended run's folder"

kill -TERM "$own_run" "$again"
wait "$own_run" || true
wait "$again" || true
kept=$(tree_kept "$build" "$tree") || fail "the runs changed the build tree $build:
$kept"
echo "a second run in a used host folder refused; runs in folders of their own worked side by side"
