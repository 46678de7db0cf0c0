# Sourced by scripts/e2e.sh and tests/e2e/session.sh: the start-up waits of the end-to-end
# harness, measured as tests/e2e/driver.mjs measures the window's opening. A second counts as
# 1 / (load per core) while the cores are over-busy (a build, suites side by side), so a loaded
# machine gets longer in real time; a hard cap ends the wait all the same.

# wait_until <seconds> <cap seconds> <check...>: runs the check every 50 ms until it answers 0.
# Answers 1 once the time is up, or at once when the check answers 2 (what it waits for has
# died and will not come).
wait_until() {
  local limit_us=$(($1 * 1000000)) cap_us=$(($2 * 1000000)) cores start last now load credited=0 status
  shift 2
  cores="$(nproc)"
  start="${EPOCHREALTIME/./}"
  last="$start"
  while :; do
    status=0
    "$@" || status=$?
    ((status == 0)) && return 0
    ((status == 2)) && return 1
    now="${EPOCHREALTIME/./}"
    # The one-minute load in hundredths ("3.52" in /proc/loadavg).
    read -r load _ </proc/loadavg
    load=$((10#${load/./}))
    credited=$((credited + (now - last) * cores * 100 / (load > cores * 100 ? load : cores * 100)))
    last="$now"
    ((credited >= limit_us || now - start >= cap_us)) && return 1
    sleep 0.05
  done
}
