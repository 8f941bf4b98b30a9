#!/bin/sh
# The pictures of the bundled catacombs in SKARROW.DOC (section 12.13), made
# from the maps themselves: the doors between the rooms and each room as the
# door draws it when the 'pede enters, by the map checker.
#   tools/catacomb-pictures.sh MAPCHECK DATA            prints them
#   tools/catacomb-pictures.sh MAPCHECK DATA --check    fails when the manual's differ
#   tools/catacomb-pictures.sh MAPCHECK DATA --update   puts them into the manual
set -eu
mapcheck=$1
data=$2
mode=${3:-print}
doc=$data/SKARROW.DOC
begin='---- made by skarrow-mapcheck from the bundled maps ----'
end='---- end of the pictures ----'

pictures() {
  echo "The rooms and their doors (skarrow-mapcheck --graph --plain):"
  echo
  "$mapcheck" --graph --plain "$data"
  for file in "$data"/MAP*.TXT; do
    basename "$file" .TXT | sed 's/^MAP//'
  done | sort -n | while read -r room; do
    echo
    echo "Room $room (skarrow-mapcheck --show $room --plain):"
    echo
    "$mapcheck" --show "$room" --plain "$data"
  done
}

case $mode in
  print) pictures ;;
  --check)
    expected=$(mktemp)
    shown=$(mktemp)
    trap 'rm -f "$expected" "$shown"' EXIT
    pictures >"$expected"
    awk -v b="$begin" -v e="$end" '$0 == e { inside = 0 } inside { print } $0 == b { inside = 1 }' "$doc" >"$shown"
    if ! diff -u "$shown" "$expected"; then
      echo "$doc: the pictures of the bundled catacombs differ from the maps (above: - the manual, + the maps);"
      echo "run tools/catacomb-pictures.sh $mapcheck $data --update"
      exit 1
    fi
    echo "the manual's pictures are the bundled maps'"
    ;;
  --update)
    fresh=$(mktemp)
    trap 'rm -f "$fresh"' EXIT
    pictures >"$fresh.pictures"
    awk -v b="$begin" -v e="$end" -v p="$fresh.pictures" '
      $0 == b { print; while ((getline line < p) > 0) print line; skip = 1; next }
      $0 == e { skip = 0 }
      !skip { print }' "$doc" >"$fresh"
    rm -f "$fresh.pictures"
    cat "$fresh" >"$doc"
    ;;
  *) echo "usage: $0 MAPCHECK DATA [--check | --update]" >&2; exit 2 ;;
esac
