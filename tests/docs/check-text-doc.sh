#!/bin/sh
# FILE is plain text that every sysop's terminal and editor shows alike:
# printable ASCII only, LF line ends (no CR, no tab), lines of at most 79
# columns, no blanks at a line's end, and a line end after the last line.
set -u
file=$1
[ -s "$file" ] || { echo "$file is missing or empty"; exit 1; }
status=0
if LC_ALL=C grep -n '[^ -~]' "$file" | head -5 | grep .; then
  echo "$file: the lines above hold bytes other than printable ASCII (a CR, a tab, 8-bit)"
  status=1
fi
if LC_ALL=C awk 'length($0) > 79 { printf "%d: %d columns\n", NR, length($0); bad = 1 } END { exit !bad }' "$file"; then
  echo "$file: the lines above are longer than 79 columns"
  status=1
fi
if LC_ALL=C grep -n ' $' "$file" | head -5 | grep .; then
  echo "$file: the lines above end in a blank"
  status=1
fi
if [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" != '\n' ]; then
  echo "$file: the last line has no line end"
  status=1
fi
exit $status
