#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own (build-fuzz, or
# $PELLION_FUZZ_BUILD_DIR), then runs each target for a while, starting from fuzz/corpus/<target>.
#
#   scripts/fuzz.sh            every target for 20 s
#   scripts/fuzz.sh 5          every target for 5 s
#   scripts/fuzz.sh --long 4   every target for 4 hours (by hand, not in CI)
#   FUZZ_TARGETS="voice_amr" scripts/fuzz.sh 60
#   FUZZ_RUNS=10000000 FUZZ_PARALLEL=3 scripts/fuzz.sh --long 2
#                              each target stops after ten million executions (or the time), three
#                              targets at a time
#   FUZZ_JOBS=4 FUZZ_RUNS=2500000 FUZZ_TARGETS="markup" scripts/fuzz.sh --long 1
#                              four processes of each target sharing its corpus; the table gives
#                              their summed executions and rates
#
# New corpus entries go to <build>/fuzz-work/<target>/corpus, inputs that broke a target to
# <build>/fuzz-work/<target>/crashes; the repository's corpus is only read. Exits non-zero when a
# target finds a fault. Without clang it says so and does nothing.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

SECONDS_EACH=20
if [ "${1:-}" = "--long" ]; then
  SECONDS_EACH=$(( ${2:-4} * 3600 ))
elif [ -n "${1:-}" ]; then
  SECONDS_EACH="$1"
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; nothing fuzzed"
  exit 0
fi
BUILD_DIR="${PELLION_FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${PELLION_JOBS:-$(nproc)}"
TARGETS="${FUZZ_TARGETS:-$(ls fuzz/*.cpp | xargs -n1 basename | sed 's/\.cpp$//' | tr '\n' ' ')}"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELLION_FUZZ=ON >/dev/null
fi
echo "fuzz: building $(echo $TARGETS | wc -w) targets in $BUILD_DIR"
cmake --build "$BUILD_DIR" -j "$JOBS" --target $(for t in $TARGETS; do printf 'fuzz_%s ' "$t"; done)

# Qt keeps some memory for the life of the process; leak reports at exit would be its, not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
# Each target keeps its data folder under the temporary folder; on a memory filesystem the
# stores' synced writes cost microseconds instead of a disk flush per input.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
RUNS="${FUZZ_RUNS:--1}"
PARALLEL="${FUZZ_PARALLEL:-1}"

JOBS_EACH="${FUZZ_JOBS:-1}"

# Runs one process of a target; its executions and rate go to <work>/result.<job>.
fuzz_job() {
  local t="$1" job="$2" work="$BUILD_DIR/fuzz-work/$1" status=ok execs rate
  local seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
  local log="$work/last-run.log"
  [ "$job" -gt 0 ] && log="$work/last-run.$job.log"
  if ! "$BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -runs="$RUNS" -rss_limit_mb=2048 \
      -timeout=10 -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/corpus" \
      "${seeds[@]}" >"$log" 2>&1; then
    status="FAILED (see $log and $work/crashes)"
  fi
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
  echo "$execs $rate $status" >"$work/result.$job"
}

# Runs the processes of one target; its line of the table goes to <work>/result.
fuzz_one() {
  local t="$1" work="$BUILD_DIR/fuzz-work/$1" job execs=0 rate=0 status=ok e r s
  mkdir -p "$work/corpus" "$work/crashes"
  rm -f "$work"/result.*
  for ((job = 0; job < JOBS_EACH; job++)); do fuzz_job "$t" "$job" & done
  wait
  for ((job = 0; job < JOBS_EACH; job++)); do
    read -r e r s <"$work/result.$job" || { e=0; r=0; s="FAILED (no result)"; }
    execs=$((execs + ${e:-0})); rate=$((rate + ${r:-0}))
    [ "$s" = ok ] || status="$s"
  done
  printf '%-18s %12s %10s %s\n' "$t" "$execs" "$rate" "$status" >"$work/result"
}

running=0
for t in $TARGETS; do
  rm -f "$BUILD_DIR/fuzz-work/$t/result"
  fuzz_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=()
printf '%-18s %12s %10s %s\n' target executions exec/s result
for t in $TARGETS; do
  result="$BUILD_DIR/fuzz-work/$t/result"
  if [ -f "$result" ]; then cat "$result"; else printf '%-18s %12s %10s %s\n' "$t" "?" "?" "FAILED (no result)"; fi
  grep -q ' ok$' "$result" 2>/dev/null || failed+=("$t")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults found in: ${failed[*]}"
  tail -40 "$BUILD_DIR/fuzz-work/${failed[0]}/last-run.log"
  exit 1
fi
