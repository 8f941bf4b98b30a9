#!/bin/sh
# The folders of src/ and the programs on top of them, and what each may
# use: its own files, the folders it names below and everything they may use
# in turn. No other include between folders is allowed: not upward, and not
# between siblings (world/ and engine/, sysop/, scores/ and dropfiles/ each
# rest on visit/ and never include each other; league/ stands beside core/
# on platform/). The build holds each folder's library to the same graph
# (src/CMakeLists.txt); this check also holds the build's lines to it, so
# neither can drift from the other.
#
# Prints the include lines between folders, one count per pair, then the
# include lines against the graph (each with its file and line) and
# "layers: clean" when there are none.
cd "$(dirname "$0")/../.." || exit 2
graph=${LAYER_GRAPH:-"
text:
platform: text
league: platform
core: platform
terminal: core
visit: terminal
world: visit
engine: world
sysop: visit
scores: visit league
dropfiles: visit
control: engine scores dropfiles
main: control sysop
mapcheck: control
monitor: platform
scorestool: scores league
leaguetool: league
"}
{
  printf '%s\n' "$graph" | sed '/^[[:space:]]*$/d; s/^/graph /'
  # The build's lines: a folder's library and the folders it links.
  sed -n 's/^skarrow_folder(\([a-z_]*\)\(.*\))$/build \1 \2/p' src/CMakeLists.txt | sed 's/ PUBLIC / /; s/ PRIVATE / /g'
  # And the programs on top: the libraries of ours they link (not those of
  # others, such as PNG::PNG).
  sed -n 's/^ *target_link_libraries(\(skarrow\|skarrow-mapcheck\|skarrow_monitor\|skarrow-scores\|skarrow-league\) [A-Z]* \(.*\))$/\1 \2/p' CMakeLists.txt |
    sed 's/^skarrow /main /; s/^skarrow-mapcheck /mapcheck /; s/^skarrow_monitor /monitor /' |
    sed 's/^skarrow-scores /scorestool /; s/^skarrow-league /leaguetool /; s/ [A-Za-z0-9_]*::[A-Za-z0-9_]*//g' |
    sed 's/ skarrow_/ /g; s/^/build /'
  find src tools/mapcheck tools/monitor tools/scores tools/league \( -name '*.cpp' -o -name '*.h' \) -print | sort |
    xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' | sed 's/^/include /'
} | awk '
  function own_of(file,    f) {
    if (file == "src/main.cpp") return "main"
    if (file ~ /^tools\/mapcheck\//) return "mapcheck"
    if (file ~ /^tools\/monitor\//) return "monitor"
    if (file ~ /^tools\/scores\//) return "scorestool"
    if (file ~ /^tools\/league\//) return "leaguetool"
    f = file; sub(/^src\//, "", f); sub(/\/.*/, "", f)
    return f
  }
  BEGIN {
    # The programs on top, which nothing includes.
    split("main mapcheck monitor scorestool leaguetool", names, " ")
    for (i in names) program[names[i]] = 1
  }
  $1 == "graph" {
    name = $2; sub(/:$/, "", name)
    order[++nodes] = name; known[name] = 1
    for (i = 3; i <= NF; ++i) { uses[name, $i] = 1; named[$i] = 1 }
    next
  }
  $1 == "build" {
    built[$2] = 1
    for (i = 3; i <= NF; ++i) links[$2, $i] = 1
    next
  }
  {
    line = substr($0, 9)
    file = line; sub(/:.*/, "", file)
    rest = substr(line, length(file) + 2)
    at = rest; sub(/:.*/, "", at)
    target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
    n = ++includes
    incFile[n] = file; incLine[n] = at; incTarget[n] = target; incOwn[n] = own_of(file)
  }
  END {
    failed = 0
    for (name in named)
      if (!(name in known)) { print "the graph names " name "/, which has no line of its own"; failed = 1 }
    # What each may use: the closure of the stated edges. A node that may
    # use itself through others would be a cycle in the graph.
    for (i = 1; i <= nodes; ++i)
      for (j = 1; j <= nodes; ++j) reach[order[i], order[j]] = uses[order[i], order[j]]
    for (k = 1; k <= nodes; ++k)
      for (i = 1; i <= nodes; ++i)
        if (reach[order[i], order[k]])
          for (j = 1; j <= nodes; ++j)
            if (reach[order[k], order[j]]) reach[order[i], order[j]] = 1
    for (i = 1; i <= nodes; ++i)
      if (reach[order[i], order[i]]) { print "the graph goes round through " order[i] "/"; failed = 1 }

    # The build: a library for every folder, linking only what it may use.
    for (i = 1; i <= nodes; ++i)
      if (!(order[i] in built)) { print "the build has no library or program for " order[i]; failed = 1 }
    for (key in links) {
      split(key, pair, SUBSEP)
      if (!(pair[1] in known)) { print "the build: " pair[1] "/ has no place in the graph"; failed = 1 }
      else if (!reach[pair[1], pair[2]]) {
        print "the build: " pair[1] " links skarrow_" pair[2] ", which " pair[1] " may not use"
        failed = 1
      }
    }

    against = 0
    for (n = 1; n <= includes; ++n) {
      own = incOwn[n]; target = incTarget[n]
      where = incFile[n] ":" incLine[n] ": "
      if (!(own in known)) {
        if (!(own in unplaced)) print "src/" own "/ has no place in the graph"
        unplaced[own] = 1; failed = 1; continue
      }
      if (target ~ /(^|\/)\.\.?\//) {
        print where "includes \"" target "\" by a relative path"
        ++against; failed = 1; continue
      }
      if (target !~ /\//) continue  # a header beside the file
      to = target; sub(/\/.*/, "", to)
      if (!(to in known) || to in program) {
        print where "includes \"" target "\", which is in no folder of src/"
        ++against; failed = 1; continue
      }
      if (to == own) continue
      lines[own, to]++
      if (!reach[own, to]) {
        print where own "/ includes \"" target "\" from " to "/, which it may not use"
        ++against; failed = 1
      }
    }
    print "include lines between folders (from -> to: lines):"
    total = 0
    for (i = 1; i <= nodes; ++i)
      for (j = 1; j <= nodes; ++j)
        if (lines[order[i], order[j]]) {
          printf "  %s -> %s: %d\n", order[i], order[j], lines[order[i], order[j]]
          total += lines[order[i], order[j]]
        }
    printf "%d include lines between folders, %d against the graph\n", total, against
    if (failed) exit 1
    print "layers: clean"
  }'
