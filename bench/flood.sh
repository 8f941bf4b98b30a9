#!/usr/bin/env bash
# What a flood from the caller costs one node: runs `skarrow CMDLINE` for a
# remote caller on a line of its own (a pseudo-terminal as a serial device, or
# a telnet socket on the loopback), waits at the title, floods the line, lets
# the caller's screen calm down (at most 1 s), presses Q and reports how long
# the door took to answer, the processor time it used and the bytes it wrote
# to the local console (a file here, as a BBS that logs the door's output
# keeps it) and to the caller. Builds nothing.
#
#   bench/flood.sh path/to/skarrow [paste-pty|paste-telnet|negotiation] [bytes]
#
# paste-pty, paste-telnet: pasted text (default 1 MB) at the title.
# negotiation: telnet option requests and subnegotiations (default 75 MB).
# Targets: Q answered within 2 s of the flood's end, a few seconds of
# processor time at most.
set -euo pipefail

binary=$(realpath "${1:?usage: $0 path/to/skarrow [paste-pty|paste-telnet|negotiation] [bytes]}")
mode=${2:-paste-pty}
case "$mode" in
  negotiation) bytes=${3:-75000000} ;;
  paste-pty | paste-telnet) bytes=${3:-1000000} ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'FLOOD TITLE\r\npress a key\r\n' >"$work/PEDETITL.TXT"
printf '@DEFFLAG GATE\r\n' >"$work/PEDEPARM.TXT"

command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }

cd "$work"
python3 - "$binary" "$mode" "$bytes" <<'PY'
import os, pty, select, socket, sys, time, tty

binary, mode, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
console = open("console.out", "wb")
door_end = None
if mode == "paste-pty":
    caller, slave = pty.openpty()
    tty.setraw(slave)
    option = "/T" + os.ttyname(slave)
    os.close(slave)
else:
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    door_end = socket.create_connection(listener.getsockname())
    caller_socket, _ = listener.accept()
    caller = caller_socket.detach()
    listener.close()
    option = "/H%d" % door_end.fileno()

pid = os.fork()
if pid == 0:
    os.dup2(os.open("/dev/null", os.O_RDONLY), 0)
    os.dup2(console.fileno(), 1)
    os.dup2(console.fileno(), 2)
    if door_end is not None:
        os.set_inheritable(door_end.fileno(), True)
    os.execv(binary, [binary, "CMDLINE", option, "Jo", "1", "38400", "30"])
if door_end is not None:
    door_end.close()
os.set_blocking(caller, False)

received = bytearray()
def take():
    try:
        received.extend(os.read(caller, 1 << 16))
        return True
    except (BlockingIOError, OSError):
        return False

start = time.monotonic()
while b"press a key" not in received and time.monotonic() - start < 10:
    if select.select([caller], [], [], 0.1)[0]:
        take()
if b"press a key" not in received:
    sys.exit("the title never came")

if mode == "negotiation":
    # DO TERMINAL-TYPE, WILL NAWS, a terminal-type subnegotiation.
    unit = b"\xff\xfd\x18\xff\xfb\x1f\xff\xfa\x18\x00xterm\xff\xf0"
else:
    unit = b"xyzw"  # no key that the title acts on
flood = unit * max(1, size // len(unit))  # whole units: a cut command would take the Q
console_before = os.path.getsize("console.out")
received_before = len(received)
began = time.monotonic()
sent = 0
view = memoryview(flood)
while sent < len(flood):
    readable, writable, _ = select.select([caller], [caller], [], 1)
    if readable:
        take()
    if writable:
        try:
            sent += os.write(caller, view[sent:sent + (1 << 16)])
        except BlockingIOError:
            pass
ended = time.monotonic()
while time.monotonic() - ended < 1.0 and select.select([caller], [], [], 0.1)[0] and take():
    pass
os.write(caller, b"q")
exited = None
while exited is None:
    if os.waitpid(pid, os.WNOHANG)[0] == pid:
        exited = time.monotonic()
    elif time.monotonic() - ended > 120:
        os.kill(pid, 9)
    elif select.select([caller], [], [], 0.05)[0]:
        take()
times = os.times()
cpu = times.children_user + times.children_system
console_bytes = os.path.getsize("console.out") - console_before
caller_bytes = len(received) - received_before
print(f"{mode}: {len(flood)} bytes sent in {ended - began:.2f} s")
print(f"Q answered {exited - ended:.2f} s after the flood ended (target < 2 s)")
print(f"processor time of the door, start-up included: {cpu:.2f} s")
print(f"to the local console during the flood: {console_bytes} bytes; to the caller: {caller_bytes} bytes")
sys.exit(0 if exited - ended < 2 else 1)
PY
