#!/usr/bin/env bash
# The long form of the power-cut test of the score file: the real door plays
# `runs` x `games` games (each an escape, so each update enters its game)
# while a preloaded watcher logs what it does to its files; a model of the
# disk then looks at every state a power cut after any operation could leave
# (data only once fsynced, names in the order they changed) and checks that
# the file always holds the list last saved or a later one. Twice: the list in
# the door's folder, and behind a link to another folder. Prints the crash
# points and disk states checked. The short form runs with the tests. Builds
# nothing.
#
#   bench/power_cut.sh path/to/build-dir [runs] [games]
#
# The build directory must hold the tests (build-test of ./run-tests does).
set -euo pipefail

build=$(realpath "${1:?usage: $0 path/to/build-dir [runs] [games]}")
binary="$build/tests/test_e2e"
[ -x "$binary" ] || { echo "no $binary: build the tests first" >&2; exit 1; }

SKARROW_POWER_CUT_RUNS=${2:-10} SKARROW_POWER_CUT_GAMES=${3:-10} \
  exec "$binary" --gtest_filter='ScorePowerCut.*'
