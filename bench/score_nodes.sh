#!/usr/bin/env bash
# The long form of the test of many nodes sharing one score file: 64 copies
# of the score update, 100 games each, all updating the file at once while
# 1000 of them are killed with SIGKILL at random moments, with the real
# two-second waits between lock attempts. It checks that the file always
# holds a whole list that follows from the one before and that no game a node
# was told was entered is lost, and reports how long updates held the lock
# (median, 99th percentile, longest) and how many games the lock refused.
# The short form runs with the tests. Builds nothing.
#
#   bench/score_nodes.sh path/to/build-dir [nodes] [games] [kills]
#
# The build directory must hold the tests (build-test of ./run-tests does).
set -euo pipefail

build=$(realpath "${1:?usage: $0 path/to/build-dir [nodes] [games] [kills]}")
binary="$build/tests/test_scores"
[ -x "$binary" ] || { echo "no $binary: build the tests first" >&2; exit 1; }

SKARROW_SCORE_NODES=${2:-64} SKARROW_SCORE_ROUNDS=${3:-100} SKARROW_SCORE_KILLS=${4:-1000} \
SKARROW_SCORE_WAIT_DIVISOR=1 \
  exec "$binary" --gtest_filter=ScoreNodes.NodesKilledAtRandomLoseNoEnteredGame
