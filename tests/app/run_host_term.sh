#!/usr/bin/env bash
# scripts/run-host without a display, ended by SIGTERM, or by SIGINT to its whole process group as a
# terminal's Ctrl-C sends it: it ends with 0 after the application's own clean-up (its X server
# outlives the application, and the Ctrl-C reaches run-host alone), and the application, its X
# server, every stand-in and the X authority folder are gone afterwards. Its peers listen on ports
# of their own, named in its deployment file, also when the ports of sim/deployment.ini are taken
# (as by another checkout's run), and a listener of another process is told from them. Its device
# tree, deployment file and peers' files are in a temporary directory of its own (OCULANE_HOST_DIR),
# reached through a symlink, so that two runs of the same build tree's tests never share them.
# run-host builds nothing (a stand-in cmake), and the build tree is left as it was.
#   run_host_term.sh BUILD_DIR [TERM|INT]
set -euo pipefail
build=$(realpath "$1")
signal=${2:-TERM}
top=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "$build/app/tessaview")
log=$(mktemp)
standin=$(mktemp -d)

descendants() {
  local pid
  for pid in $(pgrep -P "$1" || true); do
    echo "$pid"
    descendants "$pid"
  done
}
# shellcheck source=waitfor.sh
. "$(dirname "$0")/waitfor.sh"
# shellcheck source=keeptree.sh
. "$(dirname "$0")/keeptree.sh"
keep_tree "$build" "$standin"
host=$(linked_temp_folder)
# run-host resolves the folder, and names it so in what it starts.
host_real=$(realpath "$host")
tree=$(tree_state "$build")
fail() {
  echo "FAIL: $*" >&2
  [ -z "${reached:-}" ] || echo "(the Ctrl-C reached besides run-host:$reached)" >&2
  echo "--- run-host said:" >&2
  cat "$log" >&2
  exit 1
}

# The ports sim/deployment.ini names, held here where they are free, and a port of its own: a
# listener that is not the run's.
/usr/bin/python3 -c '
import signal, socket
held = []
for port in (15000, 18631, 2465, 0):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
        s.listen()
        held.append(s)
    except OSError:
        pass
print("holding %d" % held[-1].getsockname()[1], flush=True)
signal.pause()
' >"$log.holder" &
holder=$!
runner=
cleanup() {
  [ -z "$runner" ] || kill -KILL -- "-$runner" 2>/dev/null || true
  kill -KILL "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  rm -f "$log" "$log.holder"
  drop_temp_folder "$host"
  rm -rf "$standin"
}
trap cleanup EXIT
holding() { grep -q '^holding [0-9]*$' "$log.holder"; }
wait_for 60 holding || fail "the port holder did not start"
foreign_port=$(sed -n 's/^holding //p' "$log.holder")

# As a terminal's shell starts a command: SIGINT at its default (a background job of this script
# would ignore it).
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XAUTHORITY --default-signal=INT PATH="$standin:$PATH" \
  OCULANE_BUILD_DIR="$build" OCULANE_HOST_DIR="$host" setsid "$top/scripts/run-host" >"$log" 2>&1 &
runner=$!

app_running() {
  local pid
  for pid in $(descendants "$runner"); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] && app=$pid && return 0
  done
  return 1
}
# Whether process $1 holds signal $2 (sent to it and not yet taken; an ignored one is never held).
holds() {
  local mask
  mask=$(sed -n 's/^ShdPnd:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)
  [ -n "$mask" ] && (((16#$mask >> ($2 - 1)) & 1))
}
gone() { ! kill -0 "$1" 2>/dev/null; }
# Whether each process of $held has stopped (or gone): a SIGSTOP takes effect when its process
# next runs, and a signal sent before that would be taken first.
all_stopped() {
  local pid state
  for pid in $held; do
    state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$pid/status" 2>/dev/null)
    case "$state" in '' | T | Z | X) ;; *) return 1 ;; esac
  done
}
# Nothing is built, so this is the start of the stand-ins, the X server and the program.
runner_gone() { ! kill -0 "$runner" 2>/dev/null; }
app_or_end() { app_running || runner_gone; }
wait_for 240 app_or_end || fail "the application did not start"
app_running || fail "run-host ended before the application started"
grep -q "No display: running under Xvfb" "$log" || fail "not under Xvfb"
started=$(descendants "$runner")
xvfb=$(for pid in $started; do
  if [ "$(basename "$(readlink "/proc/$pid/exe" 2>/dev/null)")" = Xvfb ]; then echo "$pid"; fi
done)
[ -n "$xvfb" ] || fail "no X server among: $(ps -o pid=,args= -p "$(echo $started | tr ' ' ,)")"
auth=$(tr '\0' '\n' <"/proc/$xvfb/cmdline" | sed -n '/^-auth$/{n;p}')
[ -n "$auth" ] && [ -f "$auth" ] || fail "no X authority file of the X server"

# Whether process $1 is of the run: run-host or below it, by its parents as they are now (so also
# one started after $started was listed), or one that holds the host folder's lock, as all that
# the run starts does (also what runs detached, no longer below run-host).
of_run() {
  local pid=$1 stat fd
  while [ "$pid" != "$runner" ]; do
    if ! [ "$pid" -gt 1 ] 2>/dev/null || ! read -r stat 2>/dev/null <"/proc/$pid/stat"; then
      for fd in "/proc/$1/fd/"*; do
        [ "$(readlink "$fd" 2>/dev/null)" != "$host_real/run-host.lock" ] || return 0
      done
      return 1
    fi
    stat=${stat##*) }
    stat=${stat#* }
    pid=${stat%% *}
  done
}
# Process $1's command line, on one line and cut short.
command_of() { tr '\0\n' '  ' <"/proc/$1/cmdline" 2>/dev/null | cut -c1-300; }
# Process $1 as a failure names it: its command line and its parent's.
process_of() {
  local parent
  parent=$(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ') || true
  if [ -z "$parent" ]; then
    echo "$1 (gone)"
  else
    echo "$1 ($(command_of "$1")), whose parent is $parent ($(command_of "$parent"))"
  fi
}
# Whether the sockets that listen on 127.0.0.1:$1 (there or on every address) are this run's
# program $2 alone: every process that ss names with each is of the run, and one of them runs $2.
# A process that shares a socket (one forked by the peer) is the run's too. ss reads every
# process's descriptors before it lists the sockets: one may have ended or passed its socket on
# since, which its next listing shows. $found tells what this listing found.
run_peer_listens() {
  local port=$1 program=$2 sockets socket pids pid ours=
  found=
  sockets=$(ss -Hltnp "sport = :$port" | awk -v port=":$port" \
    '$4 == "127.0.0.1" port || $4 == "0.0.0.0" port || $4 == "*" port || $4 == "[::]" port || $4 == "[::ffff:127.0.0.1]" port')
  [ -n "$sockets" ] || { found=" nothing"; return 1; }
  while read -r socket; do
    pids=$(echo "$socket" | grep -o 'pid=[0-9]*' | cut -d= -f2)
    [ -n "$pids" ] || { found="$found
  a socket of no process: $socket"; continue; }
    for pid in $pids; do
      if ! of_run "$pid"; then
        found="$found
  $(process_of "$pid"), not of the run"
      elif grep -qzxF "$top/$program" "/proc/$pid/cmdline" 2>/dev/null; then
        ours=1
      fi
    done
  done <<<"$sockets"
  [ -n "$ours" ] && [ -z "$found" ] && return 0
  [ -n "$ours" ] || found="$found
  no process of $program among: $sockets"
  return 1
}
# run_peer_listens, what a listing that failed found kept in $raced.
listens_noted() {
  run_peer_listens "$@" && return 0
  raced=$found
  return 1
}
# Each peer the deployment file names is the one this run started for it.
deployment="$host/deployment.ini"
in_group() { sed -n "/^\[$1\]/,/^\[/ s/^$2=//p" "$deployment"; }
for peer in "screening sim/screening-server $(in_group screening port)" \
  "cloud_printer sim/cloud-printer $(in_group cloud_printer url | sed -n 's#^http://127\.0\.0\.1:\([0-9]*\)/.*#\1#p')" \
  "mail sim/mail-server $(in_group mail port)"; do
  set -- $peer
  [ -n "${3:-}" ] || fail "no port for $1 in $deployment"
  raced=
  wait_for 30 listens_noted "$3" "$2" ||
    fail "$1: port $3 of $deployment is not this run's $2 alone; listening:$found"
  [ -z "$raced" ] || echo "$1: port $3 is this run's $2 alone; an earlier listing found:$raced"
done
# The check tells a listener that is not the run's, the holder's.
! run_peer_listens "$foreign_port" sim/cloud-printer || fail "the port holder's listener counted as the run's cloud printer"
case "$found" in
  *"$holder (/usr/bin/python3 -c "*"), whose parent is $$ "*", not of the run"*) ;;
  *) fail "the port holder's listener was not told as one not of the run:$found" ;;
esac

if [ "$signal" = INT ]; then
  # The application ends slowly, as on a busy machine: it and every other process of the run stand
  # still from just before the Ctrl-C until run-host has passed it on, so that the signals they
  # hold tell what the Ctrl-C reached. A terminal sends it to every process of its foreground
  # process group; run-host leads its own (setsid above).
  held=$( (echo "$started"; pgrep -g "$runner" || true) | grep -vx "$runner" | sort -u)
  kill -STOP $held 2>/dev/null || true
  wait_for 60 all_stopped || fail "the processes of the run did not stop: $held"
  kill -INT -- "-$runner"
  wait_for 60 holds "$app" 15 || fail "run-host did not pass the Ctrl-C on to the application as SIGTERM"
  reached=
  xvfb_reached=
  for pid in $held; do
    if holds "$pid" 2; then
      reached="$reached
$(ps -o pid=,args= -p "$pid")"
      [ "$pid" = "$xvfb" ] && xvfb_reached=1
    fi
  done
  # What the Ctrl-C reached goes first; the application is let go on once an X server it reached
  # has ended.
  for pid in $held; do
    [ "$pid" = "$app" ] || kill -CONT "$pid" 2>/dev/null || true
  done
  if [ -n "$xvfb_reached" ]; then
    wait_for 60 gone "$xvfb" || fail "the X server did not end on the Ctrl-C that reached it"
  fi
  kill -CONT "$app"
else
  kill -TERM "$runner"
fi
wait_for 120 runner_gone || fail "run-host did not end after SIG$signal"
status=0
wait "$runner" || status=$?
[ "$status" -eq 0 ] || fail "run-host ended with $status after SIG$signal"
grep -q '^\[Cleanup\] Application exiting with code 0$' "$log" ||
  fail "the application did not end by its own clean-up after SIG$signal"
! grep -q "X11 connection broke" "$log" || fail "the X server ended under the application after SIG$signal"
[ -z "${reached:-}" ] || fail "the Ctrl-C reached more than run-host"
all_gone() {
  local pid
  for pid in $started; do
    kill -0 "$pid" 2>/dev/null && return 1
  done
  ! pgrep -f "$host_real" >/dev/null
}
wait_for 60 all_gone || fail "left running: $(ps -o pid=,args= -p "$(echo $started | tr ' ' ,)" || true) $(pgrep -af "$host_real" || true)"
[ ! -e "$(dirname "$auth")" ] || fail "the X authority folder $(dirname "$auth") is left"
kept=$(tree_kept "$build" "$tree") || fail "the run changed the build tree $build:
$kept"
echo "run-host ended everything it started on SIG$signal, with 0"
