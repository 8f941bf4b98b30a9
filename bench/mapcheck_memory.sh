#!/usr/bin/env bash
# Peak memory of the map checker over huge files: writes a game folder for
# each shape below, with one file of the given size (default 100 MB), runs
# skarrow-mapcheck over it and reports its peak resident memory and its time
# as GNU time measures them (wait4's ru_maxrss of the checker alone). Builds
# nothing.
#
#   bench/mapcheck_memory.sh path/to/skarrow-mapcheck [megabytes]
#
# Shapes: one layout line, a header of comment lines, one message line, a
# header of unknown items (a finding on every line), one line of the
# parameters file and a parameters file of @DEFFLAG lines.
#
# Target: the peak stays what a small folder costs (under 8 MB in a Release
# build), whatever the size: the checker holds neither the file nor a line
# of it, and lists at most 100 findings about single lines per file.
set -euo pipefail

checker=$(realpath "${1:?usage: $0 path/to/skarrow-mapcheck [megabytes]}")
megabytes=${2:-100}
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time, Debian package time) is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

header=$'@START DIR=E FREQ=5\n@DOOR CHAR=1 DEST=0\n'
frame=$(printf '%079d' 0 | tr 0 '#')
side="#$(printf '%77s' '')#"
room="$frame"$'\n'
for _ in $(seq 10); do room+="$side"$'\n'; done
room+="#$(printf '%9s' '')S$(printf '%67s' '')1"$'\n'
for _ in $(seq 10); do room+="$side"$'\n'; done
room+="$frame"$'\n'

# Writes `megabytes` of the line (or characters) $1 again and again.
# (yes ends on the broken pipe when head has its fill.)
repeat() { yes "$1" | head -c "${megabytes}M" || true; }
long() { head -c "${megabytes}M" /dev/zero | tr '\0' "$1"; }

shape() {
  local what=$1 file=$2
  local folder="$work/case"
  rm -rf "$folder"
  mkdir "$folder"
  printf '@DEFFLAG GATE\n' >"$folder/PEDEPARM.TXT"
  printf '%s%s' "$header" "$room" >"$folder/MAP1.TXT"
  cat >"$folder/$file"
  /usr/bin/time -f "%M %e" -o "$work/time" "$checker" "$folder" >/dev/null 2>&1 || true
  read -r kb seconds < <(tail -n 1 "$work/time")
  printf '%-40s %8.1f MB %8s s\n' "$what" "$(awk -v kb="$kb" 'BEGIN { print kb / 1024 }')" "$seconds"
}

printf '%-40s %11s %10s\n' shape 'peak RSS' time
{ printf '%s' "$header"; long '#'; printf '\n%s' "$room"; } | shape "one layout line" MAP1.TXT
{ printf '%s' "$header"; repeat "; a comment of the sysop's"; printf '\n%s' "$room"; } | shape "a header of comment lines" MAP1.TXT
{ printf '%s@TRIG CHAR=k MSG=1\n' "$header"; long m; printf '\n%s' "$room"; } | shape "one message line" MAP1.TXT
{ printf '%s' "$header"; repeat '@FOO'; printf '\n%s' "$room"; } | shape "a header of unknown items" MAP1.TXT
{ printf '@DEFFLAG GATE '; long x; printf '\n'; } | shape "one line of the parameters file" PEDEPARM.TXT
repeat '@DEFFLAG GATE' | shape "a parameters file of @DEFFLAG lines" PEDEPARM.TXT
