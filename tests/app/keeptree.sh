# Sourced by the run-host tests. They run scripts/run-host on the build tree that the run of tests
# uses (or on one of their own), and run-host builds its tree before it starts the program: a build
# there in the middle of a test run would relink programs under other tests.

# Makes $2/cmake, a stand-in cmake for a PATH that does nothing for build tree $1 (scripts/build-tree
# names it in each of its calls) and runs the real cmake for anything else.
keep_tree() {
  local tree=$1 dir=$2 real
  real=$(command -v cmake)
  mkdir -p "$dir"
  cat >"$dir/cmake" <<CMAKE
#!/bin/bash
for arg; do [ "\$arg" != $(printf %q "$tree") ] || exit 0; done
exec $(printf %q "$real") "\$@"
CMAKE
  chmod +x "$dir/cmake"
}

# What a build of tree $1 changes: its cache, and its program's file (inode, time, size, content).
tree_state() {
  local file
  for file in "$1/CMakeCache.txt" "$1/app/tessaview"; do
    if [ -e "$file" ]; then
      echo "$file $(stat -c '%i %.9Y %s' "$file") $(md5sum <"$file" | cut -d' ' -f1)"
    else
      echo "$file absent"
    fi
  done
}

# Succeeds if tree $1 is as tree_state found it ($2); otherwise tells both and fails.
tree_kept() {
  local now
  now=$(tree_state "$1")
  [ "$now" != "$2" ] || return 0
  printf 'was:\n%s\nis:\n%s\n' "$2" "$now"
  return 1
}
