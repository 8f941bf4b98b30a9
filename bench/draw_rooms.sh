#!/bin/sh
# The time the map checker takes to draw every bundled room: --show (the
# picture as text) and --png (the PC text screen), one run per room, as a
# sysop or the documentation's build runs them.
#   bench/draw_rooms.sh BUILD_DIR [ROUNDS]
set -eu
build=$1
rounds=${2:-5}
mapcheck=$build/skarrow-mapcheck
data=$(cd "$(dirname "$0")/../data" && pwd)
rooms=$(ls "$data"/MAP*.TXT | sed 's/.*MAP\([0-9]*\)\.TXT/\1/' | sort -n)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for form in show png; do
  start=$(date +%s%N)
  for _ in $(seq "$rounds"); do
    for room in $rooms; do
      if [ "$form" = show ]; then
        "$mapcheck" --show "$room" "$data" >/dev/null
      else
        "$mapcheck" --png "$out/room$room.png" "$room" "$data"
      fi
    done
  done
  ms=$(( ($(date +%s%N) - start) / 1000000 / rounds ))
  echo "--$form: all $(echo $rooms | wc -w) bundled rooms in $ms ms (mean of $rounds rounds)"
done
