#!/bin/sh
# The manual pages of FOLDER render without a single warning, as groff and
# man -l (which lintian also runs) show them, and have a NAME line that
# apropos can read.
set -u
folder=$1
status=0
pages=0
for page in "$folder"/*.[1-9]; do
  [ -f "$page" ] || continue
  pages=$((pages + 1))
  report=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
  if command -v man >/dev/null 2>&1; then
    report="$report$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  fi
  if command -v lexgrog >/dev/null 2>&1 && ! lexgrog "$page" >/dev/null 2>&1; then
    report="$report
no NAME line that apropos can read"
  fi
  if [ -n "$report" ]; then
    printf '%s:\n%s\n' "$page" "$report"
    status=1
  fi
done
if [ "$pages" -eq 0 ]; then
  echo "no manual pages in $folder"
  exit 1
fi
exit $status
