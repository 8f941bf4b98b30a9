#!/usr/bin/env bash
# The pace of the game's ticks in a real run: starts `skarrow LOCAL` on a
# pseudo-terminal in a room without walls, where the 'pede runs east along
# one row for ever (the head comes back in on the other edge), brings the
# game to the speed asked for with Q and W, and watches the local screen for
# `seconds`. Every tick draws the head ("@") once, so the moments at which
# the heads arrive give the ticks' period: the slope of a least-squares line
# through (tick number, arrival time), and the span from the first to the
# last tick over their count. Reports the period against speed x 35 ms, the
# ticks a second and the CPU the door used meanwhile. Builds nothing.
#
#   bench/tick_pace.sh path/to/skarrow [seconds] [speed]
#
# Speed 8 is the speed a game starts with, 1 the slowest wait of 35 ms, 0
# the fastest. A key that does nothing in a room ("x") is pressed every 60 s,
# so a long run is not ended by the inactivity limit. The figures in the
# notes are five-minute runs: bench/tick_pace.sh BINARY 300 1 (and 8); speed
# 0's cost: bench/tick_pace.sh BINARY 30 0.
set -euo pipefail

binary=$(realpath "${1:?usage: $0 path/to/skarrow [seconds] [speed]}")
seconds=${2:-20}
speed=${3:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'SKARROWPIT\r\nPress space to play.\r\n' >"$work/PEDETITL.TXT"
printf '@DEFFLAG GATE\r\n' >"$work/PEDEPARM.TXT"
printf '@START DIR=E\r\n\r\n\r\n\r\nS\r\n' >"$work/MAP1.TXT"

command -v python3 >/dev/null || { echo "python3 is needed for the pseudo-terminal" >&2; exit 1; }

cd "$work"
python3 - "$binary" "$seconds" "$speed" <<'PY'
import os, pty, select, signal, sys, time

binary, seconds, speed = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
clock_ticks = os.sysconf("SC_CLK_TCK")
env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", LC_ALL="C.UTF-8", SKARROW_LOG="none")
pid, master = pty.fork()
if pid == 0:
    os.execve(binary, [binary, "LOCAL"], env)

screen = b""  # the last of the output, for a door that ends
begun = time.monotonic()
heads = []  # (arrival time, number of heads so far) for each read that held heads
count = 0

def read(timeout, record, ending=False):
    global count, screen
    end = time.monotonic() + timeout
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        r, _, _ = select.select([master], [], [], left)
        if not r:
            continue
        now = time.monotonic()
        try:
            data = os.read(master, 65536)
        except OSError:
            if ending:
                return
            sys.exit("the door ended after %.1f s; its last output: %r" % (time.monotonic() - begun, screen[-600:]))
        screen = (screen + data)[-4096:]
        n = data.count(b"@")
        if n and record:
            count += n
            heads.append((now, count))

def cpu():
    # Time on the CPU in seconds: schedstat's nanoseconds where there are
    # any, else the clock ticks of stat.
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / clock_ticks

read(1.0, False)           # start-up and the title
os.write(master, b" ")     # play
read(1.0, False)           # the room and the first ticks
keys = b"Q" * (8 - speed) if speed < 8 else b"W" * (speed - 8)
os.write(master, keys)
read(2.0, False)           # the keys are taken and the new pace settles

start_cpu, start = cpu(), time.monotonic()
left = seconds
while left > 0:
    step = min(left, 60.0)
    read(step, True)
    left -= step
    if left > 0:
        os.write(master, b"x")
elapsed = time.monotonic() - start
used = cpu() - start_cpu
os.kill(pid, signal.SIGTERM)
read(0.5, False, True)
os.waitpid(pid, 0)

if len(heads) < 2:
    sys.exit("no ticks seen")
# Least squares through (tick number, arrival time); a read that took several
# heads at once stands for the last of them.
xs = [n for _, n in heads]
ys = [t for t, _ in heads]
mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
span = (ys[-1] - ys[0]) / (xs[-1] - xs[0])
ticks = xs[-1] - xs[0]
print(f"speed {speed}: {count} ticks in {elapsed:.1f} s ({count / elapsed:.1f} a second)")
print(f"mean period (least squares): {slope * 1e3:.4f} ms")
print(f"mean period (first to last of {ticks} ticks): {span * 1e3:.4f} ms")
if speed > 0:
    nominal = speed * 35e-3
    print(f"against {nominal * 1e3:.0f} ms: {100.0 * (slope - nominal) / nominal:+.4f}% (least squares), "
          f"{100.0 * (span - nominal) / nominal:+.4f}% (first to last); "
          f"drift {(span - nominal) / nominal * 300:+.3f} s in five minutes")
print(f"CPU used: {used:.2f} s ({100.0 * used / elapsed:.2f}% of one core)")
PY
