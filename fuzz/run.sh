#!/usr/bin/env bash
# Runs the fuzz targets with libFuzzer: fuzz/run.sh <target|all> <runs> [jobs]
#
# Builds build-fuzz/ with clang (SKARROW_FUZZ=ON), then runs each target for
# at least <runs> inputs in all, split over [jobs] processes (default 1; each
# takes its share rounded up). Each target
# works in build-fuzz/work/<target>/: its corpus grows there from the seeds in
# fuzz/corpus/<target>/ and the crash inputs in fuzz/regressions/<target>/,
# and any new crash input lands in crashes/. The dictionary
# fuzz/dict/<target>.dict is used when there is one. Prints one line per target
# (runs, executions per second, coverage) and fails when a target crashed.
# SKARROW_FUZZ_BUILD names another build folder; SKARROW_ROOT the source tree
# (for a copy of this script run from elsewhere).
set -euo pipefail
cd "${SKARROW_ROOT:-$(dirname "$0")/..}"
root=$PWD

if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh <target|all> <runs> [jobs]" >&2
  exit 2
fi
what=$1
runs=$2
jobs=${3:-1}
build=${SKARROW_FUZZ_BUILD:-$root/build-fuzz}

bash .ci/install-deps fuzz
configure=(-DSKARROW_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# The compiler is chosen once, when the folder is first configured.
[ -f "$build/CMakeCache.txt" ] || configure+=(-DCMAKE_CXX_COMPILER="$(command -v clang++-14 || command -v clang++)")
cmake -S . -B "$build" "${configure[@]}" >/dev/null
# At most six compilers at once: other builds may share the machine.
cores=$(nproc 2>/dev/null || echo 2)
cmake --build "$build" --target fuzzers -j"$((cores < 6 ? cores : 6))" >/dev/null

if [ "$what" = all ]; then
  targets=$(cd fuzz/targets && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||')
else
  [ -f "fuzz/targets/$what.cpp" ] || { echo "no fuzz target $what (fuzz/targets/$what.cpp)" >&2; exit 2; }
  targets=$what
fi

# Short allocation stacks and a smaller quarantine make the many small runs
# up to a third faster; a crash input replayed by hand gets the full reports.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=2:quarantine_size_mb=16}

failed=0
printf '%-16s %12s %8s %8s %7s %8s %s\n' target runs seconds exec/s cov ft crashes
for t in $targets; do
  work=$build/work/$t
  mkdir -p "$work/corpus" "$work/crashes"
  rm -f "$work"/fuzz-*.log "$work/run.log"
  # Inputs no longer than a real file or a visit needs: longer ones only run
  # longer. Maps and score files are a few KB; a caller's line is typed.
  case $t in
    caller_line | chat) max_len=256 ;;
    session) max_len=128 ;;
    command_line) max_len=256 ;;
    *) max_len=8192 ;;
  esac
  args=(-runs=$(((runs + jobs - 1) / jobs)) -max_len=$max_len -timeout=10 -print_final_stats=1 -artifact_prefix="$work/crashes/")
  [ -f "fuzz/dict/$t.dict" ] && args+=(-dict="$root/fuzz/dict/$t.dict")
  # A fixed seed (SKARROW_FUZZ_SEED) makes a short run repeat itself: CI's
  # smoke run finds the same as it did on the same tree.
  [ -n "${SKARROW_FUZZ_SEED:-}" ] && args+=(-seed="$SKARROW_FUZZ_SEED")
  seeds=("$work/corpus" "$root/fuzz/corpus/$t")
  [ -d "fuzz/regressions/$t" ] && seeds+=("$root/fuzz/regressions/$t")
  before=$(ls "$work/crashes" | wc -l)
  started=$(date +%s.%N)
  status=0
  if [ "$jobs" -gt 1 ]; then
    (cd "$work" && "$build/fuzz/fuzz_$t" "${args[@]}" -jobs="$jobs" -workers="$jobs" "${seeds[@]}" \
      >"$work/run.log" 2>&1) || status=$?
    logs=("$work"/fuzz-*.log)
  else
    (cd "$work" && "$build/fuzz/fuzz_$t" "${args[@]}" "${seeds[@]}" >"$work/run.log" 2>&1) || status=$?
    logs=("$work/run.log")
  fi
  # Runs add up over the processes; coverage is the best process's.
  seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN {printf "%.0f", b - a}')
  total=$(cat "${logs[@]}" | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  speed=$(awk -v n="$total" -v a="$started" -v b="$(date +%s.%N)" 'BEGIN {printf "%.0f", n / (b - a)}')
  cov=$(cat "${logs[@]}" | sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' | sort -n | tail -1)
  crashes=$(( $(ls "$work/crashes" | wc -l) - before ))
  printf '%-16s %12s %8s %8s %7s %8s %s\n' "$t" "$total" "$seconds" "$speed" ${cov:-? ?} "$crashes"
  if [ "$status" -ne 0 ] || [ "$crashes" -gt 0 ]; then
    failed=1
    echo "  $t failed (exit $status): see ${logs[*]}; inputs in $work/crashes/" >&2
    grep -h -m3 -E 'ERROR|broken rule|SUMMARY' "${logs[@]}" >&2 || true
  fi
done
exit $failed
