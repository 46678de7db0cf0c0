#!/usr/bin/env bash
# Builds and runs every test: the plain build (warnings are errors), the sanitizer build,
# the front end's own tests, and the test files compiled alone. Installs what it needs first. The plain build is the
# automation test build: its CTest run includes the end-to-end tests of the real program
# under Xvfb (scripts/e2e.sh; screenshots in test-artifacts/e2e/). The sanitizer build has the
# shipped configuration: its run checks that the program offers no automation or inspector.
#
# The same steps on any number of cores: once the plain build is done, its tests run while the
# sanitizer build, at a lower priority, takes what CPU they leave. The end-to-end suites run two
# side by side (half the cores on a larger machine): each has its own display, D-Bus and
# keyring. Each stage's time is printed at the end ("stage: <name> <seconds> s").
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

jobs="$(nproc)"
e2e_jobs=$((jobs > 4 ? jobs / 2 : 2))
run_start="$(date +%s)"
logs="$(mktemp -d "${TMPDIR:-/tmp}/rivano-test-XXXXXX")"
trap 'rm -rf "$logs"' EXIT
: >"$logs/stages"

# CPU seconds (user + system) used so far by this shell's finished children.
# (times runs in this shell, never in a subshell, which would have no children of its own.)
cpu_seconds() {  # <variable>
  local file="$logs/times.$BASHPID"
  times >"$file"
  printf -v "$1" '%s' "$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } }
    END { printf "%d", t }' "$file")"
}

# stage <name> <command...>: runs the command and notes how long it took (and the CPU time it
# used, which shows how much a busy machine stretched it) and whether it failed.
stage() {
  local name="$1" start cpu cpu_end rc=0 line
  shift
  start="$(date +%s)"
  cpu_seconds cpu
  echo "== $name"
  "$@" || rc=$?
  cpu_seconds cpu_end
  line="stage: $name $(($(date +%s) - start)) s (cpu $((cpu_end - cpu)) s)"
  ((rc == 0)) || line+=" (failed)"
  echo "$line" | tee -a "$logs/stages"
  return "$rc"
}

summary() {
  echo
  cat "$logs/stages"
  echo "stage: total $(($(date +%s) - run_start)) s"
}

# Line tables only (-g1): stack traces and sanitizer reports keep their file:line, and the
# compiler and linker are spared most of the debug information. The code is otherwise the same.
# Each target's files compile sixteen at a time (RV_UNITY): the shared headers are read, and
# their templates compiled, once per group. The sanitizer tree runs each test program whole, in
# parts (RV_TEST_SHARDS): it spends seconds starting each of its large programs, once per test
# otherwise.
#
# Every file must also compile alone (the default configure). The groups hide a file that uses
# a name only a file before it declares: the sanitizer tree takes each group's files last first
# (RV_UNITY_REVERSED), so what comes before a file in one tree comes after it in the other, and
# the test files,
# whose programs share fixtures and using-declarations, are each compiled alone once more
# (-fsyntax-only, scripts/compile_alone.py; GoogleTest's header precompiled) in a tree without
# groups: some 1,100 CPU seconds, 9 minutes of a two-core run; every file so, some 2,400 (20
# minutes), is more than the run can take.
plain_tree=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRV_AUTOMATION=ON -DRV_UNITY=ON
  -DRV_UNITY_GROUP_FILES=16 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
sanitizer_tree=(-DCMAKE_BUILD_TYPE=Debug -DRV_SANITIZE=ON -DRV_BUILD_BENCH=OFF -DRV_UNITY=ON
  -DRV_UNITY_GROUP_FILES=16 -DRV_UNITY_REVERSED=ON -DRV_TEST_SHARDS=2 -DCMAKE_CXX_FLAGS_DEBUG=-g1
  -DCMAKE_C_FLAGS_DEBUG=-g1)
alone_tree=(-DRV_UNITY=OFF -DRV_TEST_PCH=ON -DRV_BUILD_BENCH=OFF)

build_tree() {  # <build dir> <cmake options...>
  local dir="$1"
  shift
  cmake -S . -B "$dir" -G Ninja -DRV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

compile_alone() {
  cmake -S . -B build-alone -G Ninja -DRV_WERROR=ON "${alone_tree[@]}" >/dev/null
  python3 scripts/compile_alone.py build-alone -j "$jobs"
}

run_ctest() {  # <build dir> <ctest options...>
  local dir="$1"
  shift
  (cd "$dir" && ctest --output-on-failure --timeout 600 "$@")
}

# The sanitizer tree: its build, then its tests.
sanitizer_lane() {
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
  stage build-asan build_tree build-asan "${sanitizer_tree[@]}" || return 1
  stage ctest-asan run_ctest build-asan -j "$jobs"
}

# The plain tree's tests, then the front end's, then the test files compiled alone. The
# end-to-end suites go first: while they wait on their windows, the sanitizer build takes the CPU.
plain_lane() {
  local status=0
  stage e2e run_ctest build-test -j "$e2e_jobs" -L e2e || status=1
  stage ctest-test run_ctest build-test -j "$jobs" -LE e2e || status=1
  if [[ -f ui/package.json ]]; then
    stage vitest bash -c "cd ui && npm run lint && npm test" || status=1
  fi
  stage compile-alone compile_alone || status=1
  return "$status"
}

stage setup bash scripts/setup.sh || { summary; exit 1; }
stage build-test build_tree build-test "${plain_tree[@]}" || { summary; exit 1; }

# A lower priority for the sanitizer tree: the end-to-end suites wait on the window, and the
# build fills the time they leave.
(renice -n 15 -p "$BASHPID" >/dev/null && sanitizer_lane) >"$logs/sanitizer.log" 2>&1 &
sanitizer_pid=$!
status=0
plain_lane || status=1
wait "$sanitizer_pid" || status=1

echo
echo "== sanitizer tree (built and tested beside the plain tree's tests)"
cat "$logs/sanitizer.log"
summary
exit "$status"
