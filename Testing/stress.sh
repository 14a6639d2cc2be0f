#!/usr/bin/env bash
# stress.sh BUILD_DIR ROUNDS [PATTERN]
# Runs the whole-run suites (the end-to-end runs and the page suites that talk to the router
# simulator) ROUNDS times in a row in a sanitizer build while one busy loop per core keeps the
# machine loaded. Stops at the first failing test and names it; the busy loops
# end with the script however it ends.
#   PATTERN       ctest -R pattern (default: the whole-run suites below)
#   STRESS_JOBS   tests run at a time (default 3)
#   STRESS_EXCLUDE  ctest -E pattern of tests left out
#   STRESS_BUSY   busy loops (default: one per core)
#   STRESS_LOGS   folder for each round's ctest output (default BUILD_DIR/stress-logs)
set -uo pipefail

if [ $# -lt 2 ] || ! [[ "$2" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 BUILD_DIR ROUNDS [PATTERN]" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
rounds=$2
pattern=${3:-'^(Endtoend|Stagereach|Stageverify|Stagelink|Stagewide|Stageguard|Stagemain|Stagenet|Stageheron|Watchcore|Watchparts|Heronwatch)\.'}
jobs=${STRESS_JOBS:-3}
exclude=(${STRESS_EXCLUDE:+-E "$STRESS_EXCLUDE"})
logs=${STRESS_LOGS:-$build/stress-logs}
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
if [ -z "$source_dir" ]; then
  echo "$0: $build is no CMake build folder" >&2
  exit 2
fi
mkdir -p "$logs"

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${busy[@]}"; do
    wait "$pid" 2>/dev/null
  done
  busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT TERM

cores=${STRESS_BUSY:-$(nproc)}
for _ in $(seq 1 "$cores"); do
  (while :; do :; done) &
  busy+=($!)
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$source_dir/WindowQt/tests/qt-lsan.supp
export QT_QPA_PLATFORM=offscreen

count=$(ctest --test-dir "$build" -N -R "$pattern" "${exclude[@]}" | sed -n 's/^Total Tests: //p')
echo "stress: $cores busy loops, ${count:-0} tests matching '$pattern', $jobs at a time, $rounds rounds"
if [ "${count:-0}" -eq 0 ]; then
  echo "stress: no test matches" >&2
  exit 2
fi

for round in $(seq "$rounds"); do
  log=$logs/round-$round.log
  started=$(date +%s)
  ctest --test-dir "$build" -j "$jobs" --stop-on-failure --output-on-failure --timeout 300 -R "$pattern" "${exclude[@]}" >"$log" 2>&1
  status=$?
  took=$(($(date +%s) - started))
  if [ "$status" -ne 0 ]; then
    echo "stress: round $round of $rounds FAILED after ${took}s (output: $log):"
    if grep -q 'The following tests FAILED:' "$log"; then
      sed -n '/The following tests FAILED:/,$p' "$log" | grep -v '^Errors while running' >&2
    else
      grep -E '\*\*\*|Failed' "$log" >&2 || tail -20 "$log" >&2
    fi
    exit 1
  fi
  echo "stress: round $round of $rounds passed in ${took}s"
done
echo "stress: all $rounds rounds passed"
