#!/usr/bin/env bash
# Inside the private D-Bus session of scripts/e2e.sh: an unlocked keyring, then the tests.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=load_scaled_wait.sh
source "$here/load_scaled_wait.sh"

# Each question to the bus waits at most this long for its answer (dbus-send's default is 25 s).
bus_ask() {
  dbus-send --session --print-reply --reply-timeout=5000 --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"
}
if ! wait_until 20 90 bus_ask org.freedesktop.DBus.GetId >/dev/null 2>&1; then
  echo "e2e: the session's D-Bus does not answer" >&2
  exit 1
fi

# A fresh "login" keyring, created and unlocked with a throw-away password, becomes the
# default collection, so the program's secret store never raises a prompt.
printf 'rivano-e2e' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$RV_E2E_ROOT/keyring.log" 2>&1 &
keyring_pid=$!
trap 'kill "$keyring_pid" 2>/dev/null || true; wait "$keyring_pid" 2>/dev/null || true' EXIT
# The program must not be first to ask for the secrets: the bus would then start a keyring of
# its own, locked, whose prompt nobody answers, and the program would wait on it for good.
keyring_ready() {
  [[ $(bus_ask org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null) == *"boolean true"* ]] && return 0
  kill -0 "$keyring_pid" 2>/dev/null || return 2
  return 1
}
if ! wait_until 30 120 keyring_ready; then
  echo "e2e: the keyring did not start" >&2
  exit 1
fi

cd "$here"
if [[ -n ${RV_E2E_SCRIPT:-} ]]; then node "$RV_E2E_SCRIPT"; exit; fi
# A whole suite may take minutes on a loaded machine; scripts/e2e.sh stops the session at 480 s.
node --test --test-concurrency=1 --test-reporter=tap --test-timeout=420000 ${RV_E2E_TESTS:-./*.test.mjs}
