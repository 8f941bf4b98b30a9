#!/usr/bin/env bash
# The long form of the league's scale test: a hub and 50 member boards, each
# a host of its own in a network namespace on one bridge, 200 games each,
# 10 % of the polls refused by nftables while the faults last and one board
# cut off for two rounds. Checks that every board's table holds every game
# exactly once within two rounds of the faults' end, and prints the rounds
# it took, the merge's time per 10,000 games, the largest packet, the
# table's and the ledger's size. Needs root (ip netns, nft), binkd, and a
# build directory with the tests; builds nothing. The short form (a hub and
# 3 boards) runs with the tests.
#
#   bench/league_scale.sh path/to/build-dir [boards] [games]
set -euo pipefail

build=$(realpath "${1:?usage: $0 path/to/build-dir [boards] [games]}")
binary="$build/tests/test_league"
[ -x "$binary" ] || { echo "no $binary: build the tests first" >&2; exit 1; }

SKARROW_LEAGUE_BOARDS=${2:-50} SKARROW_LEAGUE_GAMES=${3:-200} \
  exec "$binary" --gtest_filter='LeagueNetns.*'
