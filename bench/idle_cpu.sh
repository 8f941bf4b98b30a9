#!/usr/bin/env bash
# Idle cost of one node: runs `skarrow LOCAL` on a pseudo-terminal, leaves it
# at the title screen for a while and reports the CPU time it used, how often
# it woke up, its peak resident memory and, from /proc/<pid>/smaps_rollup at
# the end, its resident, proportional and private dirty memory (private
# dirty is what every further node adds: its heap, stack and the pages of
# the libraries it wrote to). Builds nothing.
#
#   bench/idle_cpu.sh path/to/skarrow [seconds] [closed|monitor]
#
# With `closed` the door is started as `skarrow LOCAL <&- >&-` (standard
# input and output closed, as some BBSes start a door) instead of on the
# pseudo-terminal. With `monitor` a sysop's monitor watches the idle node
# (skarrow-monitor --view, the one beside skarrow or $SKARROW_MONITOR), on a
# pseudo-terminal of its own; its own cost is reported too.
#
# Targets: idle CPU below 0.1% of one core, peak RSS below 8 MB, private
# dirty memory below 256 kB while no monitor watches; at the
# title nothing changes before the caller's next minute, so the node wakes
# about once a minute (the monitor's socket adds nothing while nobody
# connects; a watching monitor adds nothing while the screen stands still).
# Ten minutes, as the figures in the notes: bench/idle_cpu.sh BINARY 600
set -euo pipefail

binary=$(realpath "${1:?usage: $0 path/to/skarrow [seconds] [closed|monitor]}")
seconds=${2:-30}
mode=${3:-pty}
monitor=${SKARROW_MONITOR:-$(dirname "$binary")/skarrow-monitor}
[ "$mode" != monitor ] || [ -x "$monitor" ] || { echo "no skarrow-monitor at $monitor" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'SKARROWPIT\r\nPress space to play, ? for information, Q to quit.\r\n' >"$work/PEDETITL.TXT"
printf '@DEFFLAG GATE\r\n' >"$work/PEDEPARM.TXT"

command -v python3 >/dev/null || { echo "python3 is needed for the pseudo-terminal" >&2; exit 1; }
# A binary written a moment ago has dirty pages in the page cache, which
# smaps counts as the node's own.
sync "$binary" 2>/dev/null || sync

cd "$work"
python3 - "$binary" "$seconds" "$mode" "$monitor" <<'PY'
import os, pty, select, signal, sys, time

binary, seconds, mode, monitor = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4]
ticks = os.sysconf("SC_CLK_TCK")
env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", LC_ALL="C.UTF-8")
if mode == "closed":
    master = None
    pid = os.fork()
    if pid == 0:
        os.close(0)
        os.close(1)
        os.execve(binary, [binary, "LOCAL"], env)
else:
    pid, master = pty.fork()
    if pid == 0:
        os.execve(binary, [binary, "LOCAL"], env)

watcher, watcher_master = None, None

def drain(timeout):
    end = time.monotonic() + timeout
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        ends = [fd for fd in (master, watcher_master) if fd is not None]
        if not ends:
            time.sleep(left)
            return
        r, _, _ = select.select(ends, [], [], left)
        for fd in r:
            try:
                os.read(fd, 65536)
            except OSError:
                return

def cpu(of=None):
    with open(f"/proc/{of or pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime

def run_ns(of=None):
    # Time on the CPU in nanoseconds (finer than the clock ticks of stat).
    try:
        with open(f"/proc/{of or pid}/schedstat") as f:
            return int(f.read().split()[0])
    except OSError:
        return -1

def wakeups():
    # Every time the process was switched out and in again: each wait it
    # went to sleep in, and each time it was preempted.
    counts = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                counts += int(line.split()[1])
    return counts

def rollup_kb():
    # Rss, Pss and Private_Dirty of the whole process.
    figures = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in ("Rss", "Pss", "Private_Dirty"):
                figures[name] = int(rest.split()[0])
    return figures

def peak_rss_kb():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1

drain(1.0)  # start-up and the title screen
if mode == "monitor":
    watcher, watcher_master = pty.fork()
    if watcher == 0:
        os.execve(monitor, [monitor, "--view", str(pid)], env)
    drain(1.0)  # the attach and the whole screen
start_cpu, start_ns, start, start_wakeups = cpu(), run_ns(), time.monotonic(), wakeups()
watcher_ns = run_ns(watcher) if watcher else 0
# Three minutes without a key end the visit, so a longer run presses a key
# the title ignores (it draws itself again) every 170 s, as a caller who
# looks in now and then; each press is a wake-up of its own.
KEY_EVERY = 170.0
keys = 0
left = seconds
while left > 0:
    step = min(left, KEY_EVERY)
    drain(step)
    left -= step
    if left > 0 and master is not None:
        os.write(master, b"z")
        keys += 1
used, used_ns, elapsed = cpu() - start_cpu, run_ns() - start_ns, time.monotonic() - start
woke = wakeups() - start_wakeups
if watcher:
    watcher_ns = run_ns(watcher) - watcher_ns
    os.kill(watcher, signal.SIGTERM)
    os.waitpid(watcher, 0)
total = cpu()
rss = peak_rss_kb()
memory = rollup_kb()
os.kill(pid, signal.SIGTERM)
drain(0.5)
_, status = os.waitpid(pid, 0)

print(f"idle at the title for {elapsed:.1f} s" + (" with standard input and output closed" if master is None else "")
      + (" with a monitor watching" if watcher else ""))
print(f"CPU used while idle: {used:.3f} s ({100.0 * used / elapsed:.4f}% of one core; target < 0.1%)")
if start_ns >= 0:
    print(f"time on the CPU while idle (schedstat): {used_ns / 1e6:.2f} ms ({100.0 * used_ns / 1e9 / elapsed:.5f}% of one core)")
print(f"wake-ups while idle: {woke} ({60.0 * woke / elapsed:.2f} a minute)"
      + (f", {keys} of them for a key pressed every {KEY_EVERY:.0f} s" if keys else ""))
if watcher:
    print(f"the monitor's own time on the CPU: {watcher_ns / 1e6:.2f} ms")
print(f"CPU used in all, start-up included: {total:.3f} s")
print(f"peak RSS (VmHWM): {rss} kB ({rss / 1024:.2f} MB; target < 8 MB)")
print(f"memory at the end (smaps_rollup): RSS {memory['Rss']} kB, PSS {memory['Pss']} kB, "
      f"private dirty {memory['Private_Dirty']} kB" + ("" if watcher else " (target < 256 kB)"))
print(f"exit after SIGTERM: {os.waitstatus_to_exitcode(status)}")
dirty_ok = watcher is not None or memory["Private_Dirty"] < 256
sys.exit(0 if used / elapsed < 0.001 and 0 < rss < 8 * 1024 and dirty_ok else 1)
PY
