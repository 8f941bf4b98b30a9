#!/bin/sh
# The folders of src/ are layers, lowest first. A folder may include its own
# headers and those of the folders below it, never one above it. The program
# (src/main.cpp), the map checker (tools/mapcheck/), the sysop's monitor
# (tools/monitor/) and the league tool (tools/league/) are clients on top and may include every folder; nothing
# includes them. Apart from the order, no two folders may depend on each
# other, directly or through others: the check follows every chain of
# includes between folders.
cd "$(dirname "$0")/../.." || exit 2
layers=${LAYERS:-"text platform league core terminal visit world engine sysop scores dropfiles control"}
find src tools/mapcheck tools/monitor tools/league \( -name '*.cpp' -o -name '*.h' \) -print | sort |
  xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk -v layers="$layers" '
    BEGIN {
      n = split(layers, order, " ")
      for (i = 1; i <= n; ++i) rank[order[i]] = i
      rank["main"] = n + 1; rank["mapcheck"] = n + 1; rank["monitor"] = n + 1; rank["leaguetool"] = n + 1
      nodes = n + 4; order[n + 1] = "main"; order[n + 2] = "mapcheck"; order[n + 3] = "monitor"; order[n + 4] = "leaguetool"
      failed = 0; upward = 0
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      if (file == "src/main.cpp") own = "main"
      else if (file ~ /^tools\/mapcheck\//) own = "mapcheck"
      else if (file ~ /^tools\/monitor\//) own = "monitor"
      else if (file ~ /^tools\/league\//) own = "leaguetool"
      else { own = file; sub(/^src\//, "", own); sub(/\/.*/, "", own) }
      if (!(own in rank)) {
        if (!(own in unplaced)) print "src/" own "/ has no place in the layer order"
        unplaced[own] = 1; failed = 1; next
      }
      if (target !~ /\//) next  # a header beside the file
      to = target; sub(/\/.*/, "", to)
      if (!(to in rank)) {
        print file ":" line ": includes \"" target "\", which is in no layer"
        failed = 1; next
      }
      if (to == own) next
      if (rank[to] > rank[own]) {
        print file ":" line ": " own "/ includes \"" target "\" from " to "/, a layer above it"
        ++upward; failed = 1
      }
      lines[own, to]++
      reach[own, to] = 1
    }
    END {
      for (k = 1; k <= nodes; ++k)
        for (i = 1; i <= nodes; ++i)
          if (reach[order[i], order[k]])
            for (j = 1; j <= nodes; ++j)
              if (reach[order[k], order[j]]) reach[order[i], order[j]] = 1
      inCycle = 0
      for (i = 1; i <= nodes; ++i)
        for (j = 1; j <= nodes; ++j) {
          a = order[i]; b = order[j]
          if (a == b || !reach[a, b] || !reach[b, a]) continue
          inCycle += lines[a, b]
          if (i < j) { print "cycle: " a "/ and " b "/ include each other (directly or through others)"; failed = 1 }
        }
      printf "%d upward include lines, %d include lines inside cycles\n", upward, inCycle
      if (failed) exit 1
      print "layers: clean"
    }'
