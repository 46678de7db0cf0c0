#!/usr/bin/env bash
# scripts/e2e.sh on a machine where Xvfb fails to start: a server that fails once is started
# again and the session runs on its display; one that always fails ends the run with the
# reason. Usage: tests/e2e/xvfb_retry_test.sh <path to rivano built with -DRV_AUTOMATION=ON>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$(realpath "${1:?the program}")"
real_xvfb="$(command -v Xvfb)"
work="$(mktemp -d "${TMPDIR:-/tmp}/rivano-xvfb-retry-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The session's script: the display it was given answers.
cat >"$work/display_answers.mjs" <<'EOF'
import { execFileSync } from "node:child_process";
execFileSync("xwininfo", ["-root"], { stdio: "ignore" });
EOF

# An Xvfb that fails (as a loaded machine's can) its first <failures> starts, then is the real one.
fake_xvfb() {  # <failures>
  mkdir -p "$work/bin"
  rm -f "$work/starts"
  cat >"$work/bin/Xvfb" <<EOF
#!/bin/sh
echo start >>"$work/starts"
if [ "\$(wc -l <"$work/starts")" -le $1 ]; then echo "Fatal server error: (a failed start)" >&2; exit 1; fi
exec "$real_xvfb" "\$@"
EOF
  chmod +x "$work/bin/Xvfb"
}

passed=0
failed=0
# failures of Xvfb | exit status wanted | starts wanted | what the run says
while IFS='|' read -r failures status starts says; do
  fake_xvfb "$failures"
  got=0
  PATH="$work/bin:$PATH" RV_E2E_ARTIFACTS="$work/artifacts" \
    bash "$here/scripts/e2e.sh" "$program" --script "$work/display_answers.mjs" >"$work/out" 2>&1 || got=$?
  if [[ $got == "$status" && $(wc -l <"$work/starts") == "$starts" ]] && grep -q "$says" "$work/out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "Xvfb failing $failures time(s): exit $got after $(wc -l <"$work/starts") start(s), wanted exit $status after $starts, saying \"$says\"" >&2
    cat "$work/out" >&2
  fi
done <<'CASES'
1|0|2|e2e: Xvfb did not start; starting it again
2|1|2|e2e: Xvfb did not start$
CASES
echo "$passed passed, $failed failed"
((failed == 0))
