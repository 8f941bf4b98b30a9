#!/usr/bin/env bash
# Runs every shell command of README.md's "Installing for a BBS" section and
# of SKARROW.DOC's sections 3 (installing), 9.1 (watching a node), 12.10
# (checking the maps) and 13 (a league: its hub and a member board on this
# one machine, with the real binkd) as written, in their order, as root, as a sysop types
# them into one shell on a fresh Debian 12 without sudo. Each file gets a
# scratch copy of this machine of its own: a mount namespace with an overlay
# whose lower layer is / and whose upper layer is a scratch folder, with
# /proc, /dev and /sys bound in, chrooted into, so that adduser, apt, dpkg and
# the builds change nothing here. The source tree, where the commands start,
# has a scratch overlay of its own too (the builds write in it).
#
# Which text is a command: in README.md the lines of the ```sh blocks of the
# section; in SKARROW.DOC the lines indented by two blanks in those sections
# (a trailing \ joins the next line). Two commands wait for a key: the door in
# LOCAL mode gets Q at its title, the monitor that watches node 3 gets Ctrl-]
# (both on a pseudo-terminal). The monitor's commands find a node 3 that this
# script starts in the door folder before the first of them, at a console of
# its own. Every command must end with 0, and a few must show what they are
# for (below). The builds run 4 jobs at a time (CMAKE_BUILD_PARALLEL_LEVEL,
# JOBS); the commands stay as written.
#
# Needs root (mount namespaces, chroot). CI runs it after packaging/test-deb,
# whose build-deb/ makes the package build here quick.
set -euo pipefail

me=run-documented-commands
fail() {
  echo "$me: $*" >&2
  exit 1
}

# The commands of `file`, one a line, continuation lines joined.
commands_of() {
  local file=$1
  case $file in
    *.md)
      awk '
        /^## / { inside = ($0 == "## Installing for a BBS") ; next }
        inside && /^```sh$/ { block = 1; next }
        block && /^```$/ { block = 0; next }
        block && NF && !/^#/ { print }
      ' "$file"
      ;;
    *)
      awk '
        /^[0-9]+\. [A-Z][A-Z]/ { inside = ($1 == "3." || $1 == "13.") ; next }
        /^[0-9]+\.[0-9]+ / { if ($1 == "9.1" || $1 == "12.10") inside = 1; else if ($1 !~ /^(3|13)\./) inside = 0; next }
        inside && /^  [^ ]/ { print substr($0, 3) }
      ' "$file"
      ;;
  esac | awk '{ if (sub(/\\$/, "")) { held = held $0; next } print held $0; held = "" }'
}

# ---- Inside the scratch root: run the commands of one file in order. ----
if [ "${1:-}" = --run ]; then
  commands=$2
  cwd=$3
  work=$(mktemp -d)
  node_session=
  stop_node() {
    [ -n "$node_session" ] && kill -- "-$node_session" 2>/dev/null
    node_session=
  }
  trap 'stop_node; rm -rf "$work"' EXIT
  export CMAKE_BUILD_PARALLEL_LEVEL=4 JOBS=4 DEBIAN_FRONTEND=noninteractive TERM=xterm
  export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

  # A node 3 at a console of its own in the door folder, for the monitor.
  start_node() {
    setsid bash -c 'sleep 120 | script -qec "runuser -u bbs -- /usr/games/skarrow-door -n 3 LOCAL" /dev/null' \
      >/dev/null 2>&1 </dev/null &
    node_session=$!
    for _ in $(seq 50); do
      ls /srv/bbs/doors/skarrowpit/.nodes/*.sock >/dev/null 2>&1 && return 0
      sleep 0.2
    done
    fail "node 3 did not start in /srv/bbs/doors/skarrowpit"
  }

  # Runs `command` as one line of the sysop's shell: from the folder the
  # previous one left, then notes the folder it leaves. `keys` are typed on
  # a pseudo-terminal, three seconds after the start.
  run_one() {
    local command=$1 keys=$2
    printf 'cd %q\n%s\npwd >%q\n' "$cwd" "$command" "$work/cwd" >"$work/line.sh"
    if [ -z "$keys" ]; then
      bash -e "$work/line.sh" </dev/null >"$work/output" 2>&1
    else
      { sleep 3; printf '%s' "$keys"; sleep 2; } |
        timeout 60 script -qec "stty rows 25 cols 80; bash -e $work/line.sh" "$work/output" >/dev/null
    fi
  }

  while IFS= read -r command; do
    keys=
    expect=
    case $command in
      *"skarrow LOCAL"*) keys=q expect="Enter the catacombs" ;;
      # The monitor's watch shows the node's title and its status bar.
      *"skarrow-monitor 3"*) keys=$'\x1d' expect="Local user             Time left:240" ;;
      *"skarrow-monitor"*) expect="LOCAL    local  Local user" ;;
      *"skarrow-mapcheck --show 3"*) expect="MAP3.TXT: 0 errors, 0 warnings" ;;
      *"skarrow-mapcheck --"*) ;;
      *"skarrow-mapcheck"*) expect="14 rooms checked: 0 errors" ;;
      *"--setup"*) expect="files copied into /srv/bbs/doors/skarrowpit" ;;
      "apt install ./"*) expect="skarrowpit" ;;
      *"skarrow-league init-hub"*) expect="hub of league \"Friday Night\" made in /srv/league" ;;
      *"skarrow-league join"*) expect="joined league \"Friday Night\" as board ACME" ;;
      *"skarrow-league status --dir"*) expect="ACME             1:1/2" ;;
      *"skarrow-league status --door"*) expect="last poll: 20" ;;
    esac
    case $command in *skarrow-monitor*) [ -n "$node_session" ] || start_node ;; esac
    started=$SECONDS
    status=0
    run_one "$command" "$keys" || status=$?
    printf '  %-76s %3d s\n' "$command" $((SECONDS - started))
    if [ "$status" -ne 0 ] || { [ -n "$expect" ] && ! grep -aq -- "$expect" "$work/output"; }; then
      tail -n 20 "$work/output" | tr -c '[:print:]\n' ' ' >&2
      [ "$status" -ne 0 ] && fail "\"$command\" ended with $status"
      fail "\"$command\" did not show \"$expect\""
    fi
    cwd=$(cat "$work/cwd")
  done <"$commands"
  exit 0
fi

# ---- Inside a new mount namespace: build the scratch root, chroot. ----
if [ "${1:-}" = --root ]; then
  scratch=$2
  src=$3
  commands=$4
  root=$scratch/root
  mkdir -p "$root" "$scratch/upper" "$scratch/work" "$scratch/src-upper" "$scratch/src-work"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$root"
  mount -t overlay overlay -o "lowerdir=$src,upperdir=$scratch/src-upper,workdir=$scratch/src-work" "$root$src"
  for dir in proc dev sys; do mount --rbind "/$dir" "$root/$dir"; done
  mount -t tmpfs tmpfs "$root/run"
  # A fresh Debian 12 as root has no sudo: a sudo of this machine is taken
  # out of the scratch root (the upper layer hides it).
  rm -f "$root/usr/bin/sudo"
  exec chroot "$root" bash "$src/tests/docs/$me.sh" --run "$commands" "$src"
fi

# ---- Outside: one scratch root per file. ----
[ "$(id -u)" -eq 0 ] || fail "needs root: it runs the commands in a scratch root (mount namespace, chroot)"
command -v unshare >/dev/null 2>&1 || fail "needs unshare (util-linux)"
src=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
begin=$SECONDS
for file in README.md data/SKARROW.DOC; do
  commands_of "$src/$file" >"$scratch/commands"
  [ -s "$scratch/commands" ] || fail "no commands found in $file"
  echo "== $file: $(wc -l <"$scratch/commands") commands, as root in a scratch root"
  # The chroot reads the list from its own /tmp, which is this one's.
  unshare -m --propagation private bash "$src/tests/docs/$me.sh" --root "$scratch/$(basename "$file")" "$src" \
    "$scratch/commands"
  rm -rf "$scratch/$(basename "$file")"
done
echo "$me: every documented command ran as written, in $((SECONDS - begin)) s"
