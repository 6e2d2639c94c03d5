#!/usr/bin/env bash
# The run-host tests' wait (waitfor.sh) is bounded by the seconds it names, not by a count of tries:
# a command whose every try takes a second and fails is given up after a 3 s wait's worth of
# tries, where a count of tenths would try it 30 times, and a failing wait of the tests would say
# so long after its time, past the test's limit. A command that succeeds ends the wait with success.
#   wait_for.sh
set -euo pipefail
# shellcheck source=waitfor.sh
. "$(dirname "$0")/waitfor.sh"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tries=0
slow_no() {
  tries=$((tries + 1))
  sleep 1
  return 1
}
! wait_for 3 slow_no || fail "a wait for a command that never succeeds succeeded"
# Each try and the pause after it take at least 1.1 s: at most three tries begin within 3 s, and
# the last one ends the wait.
[ "$tries" -le 3 ] || fail "a 3 s wait tried a command of 1 s $tries times"

tries=0
third() {
  tries=$((tries + 1))
  [ "$tries" -ge 3 ]
}
wait_for 60 third || fail "a wait for a command that succeeds on its third try failed after $tries tries"
[ "$tries" -eq 3 ] || fail "a wait went on after its command succeeded: $tries tries"
echo "wait_for gave up once its time was up, and ended when its command succeeded"
