#!/usr/bin/env bash
# scripts/run-host as a terminal runs it: the foreground job of an interactive bash on a real
# pseudo-terminal. Whichever way the terminal ends the run, every process of the run ends (the
# application, xvfb-run and its X server, the stand-ins), and until the last of them has gone the
# host folder's lock is held: a second run in the folder is refused.
#   run_host_terminal.sh BUILD_DIR ROW
# ROW is one of:
#   hangup            the terminal hangs up (its master end closes) while the application runs under
#                     Xvfb: the hang-up reaches run-host alone, which tells the application to end
#   hangup-offscreen  the same with the application run without Xvfb (QT_QPA_PLATFORM=offscreen)
#   ctrl-c-first      a Ctrl-C while run-host's first command runs, that command taking the Ctrl-C
#                     itself and ending normally, as one that had just ended when it came: run-host
#                     ends without taking the lock
#   ctrl-c-standin    a Ctrl-C while the update server starts, in a session of its own that the
#                     Ctrl-C does not reach: run-host ends, and ends the update server
#   relinked-ctrl-c   the program is built again while it runs under Xvfb (its file replaced, as a
#   relinked-hangup   link replaces it), then a Ctrl-C, the terminal's hang-up or a SIGTERM to
#   relinked-term     run-host: run-host tells the application to end all the same
#   unending          an application under Xvfb that does not end on SIGTERM (held stopped, the
#                     signal pending), run-host ended by SIGTERM: run-host kills it after its bound
# The moments are chosen, not hoped for: processes of the run are held stopped (SIGSTOP), by the
# test or, for the Ctrl-C rows, by a stand-in for one command that stops itself in the call the row
# names. The processes of the run are those whose environment names this run's OCULANE_HOST_DIR.
# The last four rows run a copy of the build tree's program in a build tree of the test's own, which
# the test may replace under the running program (the build tree's own is in use by other tests).
# No row's run builds the tree it runs (a stand-in cmake), and the build tree is left as it was.
# The test's folder is reached through a symlink, as a TMPDIR may be: run-host resolves what it is
# given, and the test holds what it finds (a program's file, run-host's words) to the resolved path.
set -euo pipefail
build=$(realpath "$1")
row=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "$build/app/tessaview")
own_build=
case "$row" in
  hangup | hangup-offscreen | ctrl-c-first | ctrl-c-standin) ;;
  relinked-ctrl-c | relinked-hangup | relinked-term | unending) own_build=1 ;;
  *)
    echo "unknown row: $row" >&2
    exit 2
    ;;
esac

# shellcheck source=waitfor.sh
. "$(dirname "$0")/waitfor.sh"
# shellcheck source=keeptree.sh
. "$(dirname "$0")/keeptree.sh"
scratch=$(linked_temp_folder)
host="$scratch/host"
lock="$host/run-host.lock"
log="$scratch/terminal.log"
events="$scratch/events"
control="$scratch/control"
held_dir="$scratch/held"
fail() {
  echo "FAIL ($row): $*" >&2
  echo "--- the terminal showed:" >&2
  tr -d '\r' <"$log" >&2 || true
  [ ! -f "$scratch/second.log" ] || { echo "--- the second run said:" >&2; cat "$scratch/second.log" >&2; }
  exit 1
}

# The processes of the run (not zombies), by the OCULANE_HOST_DIR that only the run has.
run_procs() {
  local file pid state
  for file in $(grep -lzxF "OCULANE_HOST_DIR=$host" /proc/[0-9]*/environ 2>/dev/null || true); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$pid/status" 2>/dev/null || true)
    case "$state" in '' | Z | X) ;; *) echo "$pid" ;; esac
  done
}
describe() { [ -z "$1" ] || ps -o pid=,stat=,args= -p "$(echo $1 | tr ' ' ,)" || true; }
# Whether process $1 holds signal $2 (sent to it and not yet taken; an ignored one is never held).
holds() {
  local mask
  mask=$(sed -n 's/^ShdPnd:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)
  [ -n "$mask" ] && (((16#$mask >> ($2 - 1)) & 1))
}
gone() { ! kill -0 "$1" 2>/dev/null; }
state() { sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null; }
stopped() { [ "$(state "$1")" = T ]; }
# Whether each of the processes given has stopped or ended. One that ended as it was held (the
# scan's bluetoothctl, say) stays a zombie while its parent is held too, and that is ended.
all_stopped() {
  local pid
  for pid in "$@"; do
    case "$(state "$pid")" in '' | T | Z | X) ;; *) return 1 ;; esac
  done
}
lock_free() { flock -n "$lock" true; }
# The run is over: none of its processes is left. The lock is never free before: a free lock with
# a process of the run seen after it (a process of the run never comes back) fails the test.
run_over() {
  local free="" left
  if [ -e "$lock" ] && lock_free; then free=1; fi
  left=$(run_procs)
  if [ -n "$free" ] && [ -n "$left" ]; then
    fail "the host folder's lock was free while the run had left: $(describe "$left")"
  fi
  [ -z "$left" ]
}
event() { grep -qx "$1" "$events" 2>/dev/null; }
ended_status() { tr -d '\r' <"$log" | sed -n 's/.*run-host ended: \([0-9][0-9]*\)$/\1/p' | tail -n 1; }
ended() { [ -n "$(ended_status)" ]; }

# The terminal: an interactive bash on a pseudo-terminal, the line given typed into it. Everything
# the terminal shows goes to LOG. A line on CONTROL types a Ctrl-C ("intr"; "intr" in EVENTS once
# the terminal has echoed it, and so has sent SIGINT to its foreground process group) or hangs up
# ("hangup": the master end closes, and "hungup" is in EVENTS once the shell has ended).
cat >"$scratch/terminal.py" <<'TERMINAL'
import os, pty, select, signal, sys
log, control, events, line = sys.argv[1:5]
shell, master = pty.fork()
if shell == 0:
    # As a login's shell starts: no signal ignored (Python ignores SIGPIPE and SIGXFSZ).
    for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(sig, signal.SIG_DFL)
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])
def event(text):
    with open(events, "a") as f:
        f.write(text + "\n")
event("shell %d" % shell)
out = open(log, "ab", buffering=0)
ctl = os.open(control, os.O_RDWR | os.O_NONBLOCK)
os.write(master, line.encode() + b"\n")
reading = True
echo = None  # what the terminal showed since a Ctrl-C was typed, until its echo
while True:
    ready, _, _ = select.select([master, ctl] if reading else [ctl], [], [])
    if master in ready:
        try:
            data = os.read(master, 65536)
        except OSError:
            data = b""
        if not data:
            reading = False  # no slave end open any more
        out.write(data)
        if echo is not None:
            echo = (echo + data)[-4096:]
            if b"^C" in echo:
                echo = None
                event("intr")
    if ctl in ready:
        for command in os.read(ctl, 4096).decode().split():
            if command == "intr":
                echo = b""
                os.write(master, b"\x03")
            elif command == "hangup":
                os.close(master)
                os.waitpid(shell, 0)
                event("hungup")
                sys.exit(0)
TERMINAL
mkfifo "$control"

# A stand-in for the command of its name that holds the first call whose words begin with
# $RUN_HOST_HOLD: it stops itself, its process id in $RUN_HOST_HELD/pid, until the test continues
# it. A held setsid stops in its new session, which no Ctrl-C reaches, and then runs its command;
# any other held command takes a Ctrl-C itself and then runs the real command, which ends normally.
mkdir "$scratch/bin"
cat >"$scratch/bin/hold" <<'HOLD'
#!/bin/bash
name=${0##*/}
if [ "${1:-}" = --held ]; then
  shift
  echo $$ >"$RUN_HOST_HELD/pid"
  kill -STOP $$
  exec "$@"
fi
if [[ "$name $*" == "$RUN_HOST_HOLD"* ]] && /usr/bin/mkdir "$RUN_HOST_HELD" 2>/dev/null; then
  [ "$name" != setsid ] || exec /usr/bin/setsid "$0" --held "$@"
  trap : INT
  echo $$ >"$RUN_HOST_HELD/pid"
  kill -STOP $$
fi
exec "/usr/bin/$name" "$@"
HOLD
chmod +x "$scratch/bin/hold"
ln -s hold "$scratch/bin/mkdir"
ln -s hold "$scratch/bin/setsid"
held_pid() { [ -s "$held_dir/pid" ] && cat "$held_dir/pid"; }

# The tree the run uses: the build tree, or the test's own, which holds a copy of the program and
# nothing to build from. A stand-in cmake first in the run's PATH does nothing for it.
tree=$(tree_state "$build")
run_build=$build
painted="$scratch/painted"
if [ -n "$own_build" ]; then
  run_build="$scratch/build"
  mkdir -p "$run_build/app"
  cp "$program" "$run_build/app/tessaview"
  # As the kernel names the running program's file.
  program=$(realpath "$run_build/app/tessaview")
fi
keep_tree "$run_build" "$scratch/standin"
held_stopped() {
  local pid
  pid=$(held_pid) && stopped "$pid"
}

terminal=
shell=
cleanup() {
  local pid
  if [ -n "$terminal" ]; then
    kill -KILL "$terminal" 2>/dev/null || true
    wait "$terminal" 2>/dev/null || true
  fi
  [ -z "$shell" ] || kill -KILL "$shell" 2>/dev/null || true
  for pid in $(run_procs); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  none_left() { [ -z "$(run_procs)" ]; }
  wait_for 30 none_left || true
  drop_temp_folder "$scratch"
}
trap cleanup EXIT

# The shell's environment: no display, unless the application is to run offscreen; the stand-in cmake
# first in PATH, and for the Ctrl-C rows the stand-ins that hold a call before it.
path="$scratch/standin:$PATH"
shell_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM HISTFILE= PS1='$ ' TERM=dumb)
case "$row" in
  hangup-offscreen) shell_env+=(QT_QPA_PLATFORM=offscreen PATH="$path") ;;
  ctrl-c-first) shell_env+=(PATH="$scratch/bin:$path" RUN_HOST_HELD="$held_dir" RUN_HOST_HOLD="mkdir") ;;
  ctrl-c-standin)
    shell_env+=(QT_QPA_PLATFORM=offscreen PATH="$scratch/bin:$path" RUN_HOST_HELD="$held_dir"
      RUN_HOST_HOLD="setsid sim/start-update-server")
    ;;
  *) shell_env+=(PATH="$path") ;;
esac
run_line=$(printf '%q' "$top/scripts/run-host")
# The application writes a line to $painted once its window's first frame is out (its event loop
# runs, and takes a SIGTERM in order).
[ -z "$own_build" ] || run_line=$(printf 'OCULANE_FIRST_PAINT_FD=9 %s 9>%q' "$run_line" "$painted")
line=$(printf 'OCULANE_BUILD_DIR=%q OCULANE_HOST_DIR=%q %s; echo "run-host ended: $?"' "$run_build" "$host" "$run_line")
"${shell_env[@]}" /usr/bin/python3 "$scratch/terminal.py" "$log" "$control" "$events" "$line" &
terminal=$!
shell_started() { grep -q '^shell ' "$events" 2>/dev/null; }
wait_for 30 shell_started || fail "the terminal did not start its shell"
shell=$(sed -n 's/^shell //p' "$events")
runner_of_shell() {
  runner=$(pgrep -P "$shell") || return 1
  runner=${runner%%$'\n'*}
}

# The application started from $program, and run-host in the shell; under Xvfb the X authority
# file in $auth.
app_running() {
  local pid
  for pid in $(run_procs); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] && app=$pid && return 0
  done
  return 1
}
auth=
started_run() {
  local under_xvfb=$1 xvfb pid
  # Nothing is built, so this is the start of the stand-ins, the X server and the program.
  app_or_end() { app_running || ended; }
  wait_for 240 app_or_end || fail "the application did not start from $program"
  app_running || fail "run-host ended before the application started from $program"
  runner_of_shell || fail "no run-host in the shell"
  started=$(run_procs)
  grep -qx "$runner" <<<"$started" ||
    fail "run-host $runner is not among the run's processes; the shell's children: $(describe "$(pgrep -P "$shell")")"
  [ -n "$under_xvfb" ] || return 0
  xvfb=$(for pid in $started; do
    if [ "$(basename "$(readlink "/proc/$pid/exe" 2>/dev/null)")" = Xvfb ]; then echo "$pid"; fi
  done)
  [ -n "$xvfb" ] || fail "no X server among: $(describe "$started")"
  auth=$(tr '\0' '\n' <"/proc/$xvfb/cmdline" | sed -n '/^-auth$/{n;p}')
  [ -n "$auth" ] && [ -f "$auth" ] || fail "no X authority file of the X server"
}

case "$row" in
  hangup | hangup-offscreen)
    under_xvfb=
    [ "$row" = hangup-offscreen ] || under_xvfb=1
    started_run "$under_xvfb"

    # The application ends slowly, as on a busy machine: it and every other process of the run stand
    # still from before the hang-up until run-host has told the application to end, so that the
    # signals they hold tell what the hang-up reached, and the lock is looked at while all of the
    # run is there.
    held=$(echo "$started" | grep -vx "$runner")
    kill -STOP $held 2>/dev/null || true
    wait_for 60 all_stopped $held || fail "the processes of the run did not stop: $(describe "$held")"
    echo hangup >"$control"
    wait_for 60 event hungup || fail "the shell did not end on the hang-up"
    # run-host tells the application to end, or (the faults looked for) ends without, or the hang-up
    # reaches another process of the run.
    taken() {
      local pid
      holds "$app" 15 && return 0
      gone "$runner" && return 0
      for pid in $held; do
        holds "$pid" 1 && return 0
      done
      return 1
    }
    wait_for 60 taken || fail "run-host did not tell the application to end on the hang-up"
    reached=
    for pid in $held; do
      if holds "$pid" 1; then reached="$reached
$(describe "$pid")"; fi
    done
    [ -z "$reached" ] || fail "the hang-up reached more than run-host:$reached"
    ! gone "$app" || fail "the application ended on the hang-up before run-host told it to end"
    holds "$app" 15 || fail "run-host ended on the hang-up without telling the application to end"
    ! lock_free || fail "the host folder's lock was free while the application ran"
    status=0
    PATH="$path" OCULANE_BUILD_DIR="$build" OCULANE_HOST_DIR="$host" QT_QPA_PLATFORM=offscreen \
      timeout 120 "$top/scripts/run-host" >"$scratch/second.log" 2>&1 </dev/null || status=$?
    [ "$status" -ne 0 ] || fail "a second run in the host folder was not refused while the application ran"
    grep -qF "another run uses the host folder $(realpath "$host")." "$scratch/second.log" ||
      fail "the second run did not name the host folder in use"
    rm "$scratch/second.log"

    # What the application's end waits for goes first, then the application.
    for pid in $held; do
      [ "$pid" = "$app" ] || kill -CONT "$pid" 2>/dev/null || true
    done
    kill -CONT "$app"
    wait_for 120 run_over || fail "left running after the hang-up: $(describe "$(run_procs)")"
    ;;

  relinked-* | unending)
    started_run 1
    has_painted() { [ -s "$painted" ]; }
    wait_for 120 has_painted || fail "the application did not paint its window"
    if [ "$row" != unending ]; then
      # As a link replaces it: a new file renamed over the program's.
      cp "$build/app/tessaview" "$program.new"
      mv "$program.new" "$program"
      [ "$(readlink "/proc/$app/exe")" = "$program (deleted)" ] || fail "the program's file was not replaced"
    fi
    # The application stands still from before the run's end, so that the signal it holds tells
    # that run-host told it to end.
    kill -STOP "$app"
    wait_for 60 stopped "$app" || fail "the application did not stop"
    case "$row" in
      *ctrl-c)
        echo intr >"$control"
        wait_for 60 event intr || fail "the terminal did not echo the Ctrl-C"
        ;;
      *hangup)
        echo hangup >"$control"
        wait_for 60 event hungup || fail "the shell did not end on the hang-up"
        ;;
      *) kill -TERM "$runner" ;;
    esac
    wait_for 60 holds "$app" 15 || fail "run-host did not tell the application to end"
    ! lock_free || fail "the host folder's lock was free while the application ran"
    if [ "$row" = unending ]; then
      # Its SIGTERM stays pending while it is stopped: once its bound has passed, run-host kills it.
      app_ended() { gone "$app" || lock_free; }
      wait_for 200 app_ended || fail "run-host did not kill the application that did not end"
      gone "$app" || fail "the host folder's lock was free while the application ran"
      grep -qx "scripts/run-host: the application did not end in 90 s after SIGTERM: killing it" < <(tr -d '\r' <"$log") ||
        fail "run-host did not say that it killed the application"
      expected=137
    else
      kill -CONT "$app"
      expected=0
    fi
    wait_for 120 run_over || fail "left running after the run's end: $(describe "$(run_procs)")"
    # The status of the application's end, killed or in order (a hung-up shell tells none).
    if [ "$row" != relinked-hangup ]; then
      wait_for 60 ended || fail "the shell did not show run-host's end"
      [ "$(ended_status)" = "$expected" ] || fail "run-host ended with $(ended_status), not $expected"
    fi
    ;;

  ctrl-c-first | ctrl-c-standin)
    wait_for 240 held_stopped || fail "run-host did not reach the call held"
    echo intr >"$control"
    wait_for 60 event intr || fail "the terminal did not echo the Ctrl-C"
    if [ "$row" = ctrl-c-first ]; then
      wait_for 60 holds "$(held_pid)" 2 || fail "the Ctrl-C did not reach the command run-host ran"
      went_on="$lock"
    else
      # run-host's next stand-in.
      went_on="$host/cloud-printer.log"
    fi
    kill -CONT "$(held_pid)"
    over() { ended || [ -e "$went_on" ]; }
    wait_for 120 over || fail "run-host neither ended nor went on after the Ctrl-C"
    ! [ -e "$went_on" ] || fail "run-host went on after the Ctrl-C (it made $went_on)"
    [ "$(ended_status)" = 130 ] || fail "run-host ended with $(ended_status) after the Ctrl-C, not 130"
    wait_for 60 run_over || fail "left running after the Ctrl-C: $(describe "$(run_procs)")"
    ;;
esac
[ ! -e "$lock" ] || lock_free || fail "the host folder's lock is held after the run"
[ -z "$auth" ] || [ ! -e "$(dirname "$auth")" ] || fail "the X authority folder $(dirname "$auth") is left"
kept=$(tree_kept "$build" "$tree") || fail "the build tree $build changed:
$kept"
[ -z "$own_build" ] || [ ! -e "$run_build/CMakeCache.txt" ] || fail "the run configured the test's own tree $run_build"

# The shell of the Ctrl-C rows is still there.
event hungup || echo hangup >"$control"
wait_for 60 event hungup || fail "the shell did not end on the hang-up"
status=0
wait "$terminal" || status=$?
[ "$status" -eq 0 ] || fail "the terminal ended with $status"
terminal=
echo "$row: every process of the run ended, and the host folder's lock was held until then"
