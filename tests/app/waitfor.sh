# Sourced by the run-host tests.

# Tries the command after $1 until it succeeds, for up to $1 seconds (whole ones). The bound is one
# of time, not of tries: a try may take long on a busy machine (one that reads /proc for each of
# many processes), and a wait that fails says so once its time is up, within the test's limit.
# The time is the kernel's since boot (/proc/uptime, in hundredths), which no clock change moves.
wait_for() {
  local wait_now wait_until
  read -r wait_now _ </proc/uptime
  wait_until=$((10#${wait_now/./} + $1 * 100))
  shift
  until "$@"; do
    read -r wait_now _ </proc/uptime
    [ $((10#${wait_now/./})) -lt "$wait_until" ] || return 1
    sleep 0.1
  done
}
