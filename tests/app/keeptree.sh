# Sourced by the run-host tests and build_tree.sh. The run-host tests run scripts/run-host on the
# build tree that the run of tests uses (or on one of their own), and run-host builds its tree
# before it starts the program: a build there in the middle of a test run would relink programs
# under other tests.

# Makes $2/cmake, a stand-in cmake for a PATH that does nothing for build tree $1 and refuses every
# other call, so that nothing is ever built. scripts/build-tree names the tree in each of its calls,
# resolved (a temporary folder may be reached through a symlink): each argument is resolved here too.
keep_tree() {
  local tree dir=$2
  tree=$(realpath -m "$1")
  mkdir -p "$dir"
  cat >"$dir/cmake" <<CMAKE
#!/bin/bash
for arg; do [ "\$(realpath -m -- "\$arg")" != $(printf %q "$tree") ] || exit 0; done
echo "stand-in cmake: refused a call that is not for $(printf %q "$tree"): \$*" >&2
exit 1
CMAKE
  chmod +x "$dir/cmake"
}

# A new temporary folder, named by a symlink to it beside it (drop_temp_folder removes both). A
# TMPDIR may be reached through a symlink, and run-host and build-tree resolve the paths they are
# given: the tests reach their folders through one always, so that a test that holds a path it gave
# against one they resolved fails on every machine, not only where TMPDIR is a link.
linked_temp_folder() {
  local folder
  folder=$(mktemp -d)
  ln -s "$folder" "$folder.link"
  echo "$folder.link"
}
drop_temp_folder() {
  local folder
  folder=$(realpath -m "$1")
  rm -rf "$folder"
  rm -f "$1"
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
