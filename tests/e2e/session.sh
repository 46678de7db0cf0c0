#!/usr/bin/env bash
# Inside the private D-Bus session of scripts/e2e.sh: an unlocked keyring, then the tests.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# A fresh "login" keyring, created and unlocked with a throw-away password, becomes the
# default collection, so the program's secret store never raises a prompt.
printf 'rivano-e2e' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$RV_E2E_ROOT/keyring.log" 2>&1 &
keyring_pid=$!
trap 'kill "$keyring_pid" 2>/dev/null || true; wait "$keyring_pid" 2>/dev/null || true' EXIT
# The program must not be first to ask for the secrets: the bus would then start a keyring of
# its own, locked, whose prompt nobody answers, and the program would wait on it for good.
keyring_up=0
for _ in $(seq 1200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
       grep -q 'boolean true'; then
    keyring_up=1
    break
  fi
  kill -0 "$keyring_pid" 2>/dev/null || break
  sleep 0.05
done
if ((!keyring_up)); then
  echo "e2e: the keyring did not start" >&2
  exit 1
fi

cd "$here"
if [[ -n ${RV_E2E_SCRIPT:-} ]]; then node "$RV_E2E_SCRIPT"; exit; fi
# A whole suite may take minutes on a loaded machine; scripts/e2e.sh stops the session at 480 s.
node --test --test-concurrency=1 --test-reporter=tap --test-timeout=420000 ${RV_E2E_TESTS:-./*.test.mjs}
