#!/usr/bin/env bash
# End-to-end tests of the real program: the automation build of `rivano` under Xvfb, with a
# temporary data folder, a private D-Bus session and an unlocked keyring, driven through
# WebKitWebDriver. Usage: scripts/e2e.sh [path to rivano built with -DRV_AUTOMATION=ON]
# [test file under tests/e2e/ ...]; without test files, every *.test.mjs (a *.shipped.mjs file
# checks the build without automation and runs only when named). Each test file runs on its
# own empty data folder. Screenshots go to test-artifacts/e2e/ (or $RV_E2E_ARTIFACTS).
# With `--script <file.mjs>` in place of the test files, that script (a benchmark) runs once
# in the same kind of session instead. RV_E2E_LIMIT gives the seconds a session may take
# (480; a long benchmark raises it).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=../tests/e2e/load_scaled_wait.sh
source "$here/tests/e2e/load_scaled_wait.sh"
program="$(realpath "${1:-$here/build-test/src/desktop/rivano}")"
artifacts="${RV_E2E_ARTIFACTS:-$here/test-artifacts/e2e}"
shift $(($# > 0 ? 1 : 0))
script=""
if [[ ${1:-} == --script ]]; then
  script="$(realpath "${2:?--script needs a file}")"
  set -- "$script"
fi
suites=("$@")
if [[ -z $script ]] && ((${#suites[@]} == 0)); then
  for file in "$here"/tests/e2e/*.test.mjs; do suites+=("$(basename "$file")"); done
fi

for tool in Xvfb WebKitWebDriver dbus-run-session gnome-keyring-daemon dbus-send node npm; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done
[[ -x $program ]] || { echo "e2e: no program at $program" >&2; exit 1; }
for suite in "${suites[@]}"; do
  [[ -n $script || -f $here/tests/e2e/$(basename "$suite") ]] || { echo "e2e: no test file $suite" >&2; exit 1; }
done
if [[ ! -d $here/tests/e2e/node_modules/selenium-webdriver ]]; then
  (cd "$here/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi
mkdir -p "$artifacts"

root=""
xvfb_pid=""
stop_xvfb() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=""
}
cleanup() {
  stop_xvfb
  if [[ -n $root ]]; then rm -rf "$root"; fi
  root=""
}
trap cleanup EXIT

# Xvfb chooses a free display and writes its number to the file "display" once it accepts
# clients. A server that dies or does not get there in time is stopped and started once more:
# a loaded machine can lose one start.
xvfb_ready() {
  [[ -s $root/display ]] && return 0
  kill -0 "$xvfb_pid" 2>/dev/null || return 2
  return 1
}
start_xvfb() {
  local try
  for try in 1 2; do
    : >"$root/display"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$root/display" >"$root/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_until 20 90 xvfb_ready && return 0
    stop_xvfb
    cat "$root/xvfb.log" >&2
    if ((try == 1)); then echo "e2e: Xvfb did not start; starting it again" >&2; fi
  done
  echo "e2e: Xvfb did not start" >&2
  return 1
}

# One test file on a fresh display, data folder, D-Bus session and keyring.
run_suite() {  # <test file name>
  local suite="$1" name
  name="$(basename "$suite" .test.mjs)"
  root="$(mktemp -d "${TMPDIR:-/tmp}/rivano-e2e-XXXXXX")"
  mkdir -p "$root/data" "$root/cache" "$root/config" "$root/runtime"
  chmod 700 "$root" "$root/runtime"

  start_xvfb || { cleanup; return 1; }

  # Everything the program and its keyring see lives under $root.
  local status=0
  env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY \
    DISPLAY=":$(head -n1 "$root/display")" GDK_BACKEND=x11 \
    XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" XDG_CONFIG_HOME="$root/config" \
    XDG_RUNTIME_DIR="$root/runtime" NO_AT_BRIDGE=1 \
    RV_E2E_PROGRAM="$program" RV_E2E_ARTIFACTS="$artifacts" RV_E2E_ROOT="$root" \
    RV_E2E_TESTS="./$(basename "$suite")" RV_E2E_SCRIPT="$script" \
    timeout --kill-after=15 "${RV_E2E_LIMIT:-480}" dbus-run-session -- bash "$here/tests/e2e/session.sh" || status=$?
  if ((status != 0)); then
    # What the program and the keyring wrote, for the failure's reader.
    cp "$root/data/raz.adizide.rarore/logs/rivano.log" "$artifacts/$name-rivano.log" 2>/dev/null || true
    cp "$root/keyring.log" "$artifacts/$name-keyring.log" 2>/dev/null || true
    echo "e2e: $name failed (status $status); logs in $artifacts" >&2
  fi
  cleanup
  return "$status"
}

overall=0
for suite in "${suites[@]}"; do
  run_suite "$suite" || overall=1
done
exit "$overall"
