#!/usr/bin/env bash
# Builds and runs every test: the plain build (warnings are errors), the sanitizer build,
# and the front end's own tests. Installs what it needs first. The plain build is the
# automation test build: its CTest run includes the end-to-end tests of the real program
# under Xvfb (scripts/e2e.sh; screenshots in test-artifacts/e2e/). The sanitizer build has the
# shipped configuration: its run checks that the program offers no automation or inspector.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh

jobs="$(nproc)"
status=0

run_tree() {  # <build dir> <cmake options...>
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DRV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
}

run_tree build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRV_AUTOMATION=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DRV_SANITIZE=ON -DRV_BUILD_BENCH=OFF

if [[ -f ui/package.json ]]; then
  (cd ui && npm test) || status=1
fi

exit "$status"
