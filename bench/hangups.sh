#!/usr/bin/env bash
# The long form of the hang-up test: for each way a caller can go (the stdio
# pty closed, the inherited telnet socket (named by /H or by DOOR32.SYS, every
# other run) closed with FIN or cut with RST, the same
# for a telnet socket on standard input/output as inetd gives it, the pty
# behind /T closed, SIGHUP, SIGTERM) `runs` runs (default 100) of the real
# door, each dropping the caller at a random moment: the start, the title, a
# text screen, a room, a box, the chat, the name question, the name box of the
# score file or the score update itself. Every run must end within a second
# (plus the two-second watchdog message where a local screen shows it), with
# exit code 0, the terminals and the line as found, and no lock, work file or
# node socket left. The eight ways run side by side; each prints its worst exit
# time. The short form (each moment once) runs with the tests. Builds nothing.
#
#   bench/hangups.sh path/to/build-dir [runs] [seed]
#
# SKARROW_HANGUP_WAYS="Sighup Sigterm" runs only the ways named.
#
# The build directory must hold the tests (build-test of ./run-tests does).
set -euo pipefail

build=$(realpath "${1:?usage: $0 path/to/build-dir [runs] [seed]}")
binary="$build/tests/test_e2e"
[ -x "$binary" ] || { echo "no $binary: build the tests first" >&2; exit 1; }
runs=${2:-100}
seed=${3:-$$}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

pids=()
for way in ${SKARROW_HANGUP_WAYS:-StdioPty SocketFin SocketRst StdioSocketFin StdioSocketRst SerialDevice Sighup Sigterm}; do
  SKARROW_HANGUP_RUNS=$runs SKARROW_HANGUP_SEED=$seed \
    "$binary" --gtest_filter="Ways/Hangups.*/$way" >"$logs/$way.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for way in ${SKARROW_HANGUP_WAYS:-StdioPty SocketFin SocketRst StdioSocketFin StdioSocketRst SerialDevice Sighup Sigterm}; do
  grep -h '^hang-ups' "$logs/$way.log" || { echo "$way:"; cat "$logs/$way.log"; }
  if ! grep -q '^\[  PASSED  \]' "$logs/$way.log"; then
    grep -hE 'Failure|run [0-9]+:' "$logs/$way.log" | head -40
  fi
done
echo "seed $seed"
exit $status
