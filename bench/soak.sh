#!/usr/bin/env bash
# The long form of the soak: `copies` copies of the real door (default 250),
# each on a pseudo-terminal of its own with a scripted caller who plays game
# after game for `seconds` (default 600) on the bundled catacombs, all sharing
# one score file. Checks that no door crashes, that every game that ended went
# into the score file exactly once (every list the file held is kept and must
# follow from the one before) and that resident memory stays flat; writes the
# figures of each node (games, CPU, RSS at the start, after the first game, at
# the end, peak) as a table to `report` and prints a summary. The short form
# (8 copies, 20 s, small rooms) runs with the tests. Builds nothing.
#
#   bench/soak.sh path/to/build-dir [copies] [seconds] [report.tsv]
#
# The build directory must hold the tests; a Release build gives the figures
# a BBS sees (cmake -DCMAKE_BUILD_TYPE=Release, as .ci/run's build-release).
set -euo pipefail

build=$(realpath "${1:?usage: $0 path/to/build-dir [copies] [seconds] [report.tsv]}")
binary="$build/tests/test_e2e"
[ -x "$binary" ] || { echo "no $binary: build the tests first" >&2; exit 1; }
report=$(realpath -m "${4:-$build/soak-nodes.tsv}")

SKARROW_SOAK_COPIES=${2:-250} SKARROW_SOAK_SECONDS=${3:-600} SKARROW_SOAK_MAPS=bundled \
SKARROW_SOAK_REPORT="$report" \
  "$binary" --gtest_filter='Soak.*'
echo "figures per node: $report"
