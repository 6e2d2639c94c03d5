#!/usr/bin/env bash
# scripts/build-tree's calls of cmake, recorded by a stand-in cmake first in PATH, on build trees in
# a scratch folder (OCULANE_BUILD_DIR): a new tree is configured the project's way (Ninja,
# RelWithDebInfo, a unity build), then built; a tree already configured, by hand too and with
# either generator, is built as it is, with no configure; one whose configure left its cache but no
# build system is configured again with the options its cache holds. The targets are passed on, and
# a configure that fails ends it before any build. A build of a tree that another build holds waits
# for it and calls nothing until then. The trees are reached through a symlink, which build-tree
# resolves: it names each tree resolved.
#   build_tree.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=waitfor.sh
. "$(dirname "$0")/waitfor.sh"
# shellcheck source=keeptree.sh
. "$(dirname "$0")/keeptree.sh"
scratch=$(linked_temp_folder)
calls="$scratch/calls"
trap 'drop_temp_folder "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the calls of cmake:" >&2
  cat "$calls" >&2 2>/dev/null || true
  exit 1
}

# One line a call: its arguments, each as %q writes it, after the folder it ran in when that is
# not the source's top. It fails the calls whose first argument is $CMAKE_FAILS.
mkdir "$scratch/bin"
cat >"$scratch/bin/cmake" <<CMAKE
#!/bin/bash
{
  [ "\$PWD" = $(printf %q "$top") ] || printf 'in %q: ' "\$PWD"
  printf '%q ' "\$@"
  echo
} >>$(printf %q "$calls")
[ "\${1:-}" != "\${CMAKE_FAILS:-}" ]
CMAKE
chmod +x "$scratch/bin/cmake"
export PATH="$scratch/bin:$PATH"
# nproc gives this many processors: the build's -j3.
export OMP_NUM_THREADS=3

configure="-S . -B @ -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON"
# The calls expected, each a list of words with @ for the tree (resolved), as the stand-in writes
# them.
expected() {
  local tree call words word
  tree=$(realpath -m "$1")
  shift
  for call; do
    read -ra words <<<"$call"
    for word in "${words[@]}"; do
      [ "$word" != @ ] || word=$tree
      printf '%q ' "$word"
    done
    echo
  done
}
same_calls() {
  local tree=$1
  shift
  [ "$(cat "$calls")" = "$(expected "$tree" "$@")" ] ||
    fail "$name: not the calls expected, which are:
$(expected "$tree" "$@")"
}

# check NAME FILES TARGETS STATUS CALL...: build-tree run with TARGETS (words) on a tree that holds
# FILES (words; "-" for a tree not there yet) ends with STATUS (0, or "fails") and calls cmake with
# CALL..., in that order.
n=0
check() {
  local files=$2 targets=$3 status=$4 tree file ended=0
  name=$1
  shift 4
  n=$((n + 1))
  tree="$scratch/tree $n"
  if [ "$files" != - ]; then
    mkdir "$tree"
    for file in $files; do
      : >"$tree/$file"
    done
  fi
  : >"$calls"
  # shellcheck disable=SC2086
  OCULANE_BUILD_DIR="$tree" "$top/scripts/build-tree" $targets >"$scratch/out" 2>&1 || ended=$?
  case "$status" in
    0) [ "$ended" -eq 0 ] || fail "$name: build-tree ended with $ended: $(cat "$scratch/out")" ;;
    fails) [ "$ended" -ne 0 ] || fail "$name: build-tree ended with 0" ;;
  esac
  same_calls "$tree" "$@"
}

check "a new tree" - "" 0 \
  "$configure" "--build @ -j3"
check "a folder that a build-tree cut short before its configure left" .build-tree.lock tessaview 0 \
  "$configure" "--build @ -j3 --target tessaview"
check "a tree configured by hand with Ninja" "CMakeCache.txt build.ninja" "tessaview tst_appconfig" 0 \
  "--build @ -j3 --target tessaview tst_appconfig"
check "a tree configured by hand with Makefiles" "CMakeCache.txt Makefile" "" 0 \
  "--build @ -j3"
check "a configure cut short" CMakeCache.txt tessaview 0 \
  "-S . -B @" "--build @ -j3 --target tessaview"
CMAKE_FAILS=-S check "a new tree whose configure fails" - tessaview fails \
  "$configure"
CMAKE_FAILS=-S check "a configure cut short that fails again" CMakeCache.txt "" fails \
  "-S . -B @"

# A tree whose lock another build holds: build-tree says it waits, and calls nothing until the lock
# is free (its flock waits, as its child).
name="a tree another build holds"
tree="$scratch/tree held"
mkdir "$tree"
: >"$tree/CMakeCache.txt"
: >"$tree/build.ninja"
: >"$calls"
exec {held}>>"$tree/.build-tree.lock"
flock -n "$held" || fail "$name: the lock was not free"
OCULANE_BUILD_DIR="$tree" "$top/scripts/build-tree" tessaview >"$scratch/out" 2>&1 {held}>&- &
waiter=$!
waiting() {
  grep -qxF "Waiting for another build in $(realpath "$tree") to end..." "$scratch/out" && pgrep -P "$waiter" -x flock >/dev/null
}
waiting_or_ended() { waiting || ! kill -0 "$waiter" 2>/dev/null; }
wait_for 60 waiting_or_ended || fail "$name: build-tree neither waits for the lock nor ends"
waiting || fail "$name: build-tree does not wait for the lock: $(cat "$scratch/out")"
[ ! -s "$calls" ] || fail "$name: build-tree called cmake while another build held the tree"
exec {held}>&-
ended=0
wait "$waiter" || ended=$?
[ "$ended" -eq 0 ] || fail "$name: build-tree ended with $ended: $(cat "$scratch/out")"
same_calls "$tree" "--build @ -j3 --target tessaview"
echo "build-tree configured the new trees the project's way and built the configured ones as they were"
