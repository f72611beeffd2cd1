#!/usr/bin/env bash
# Fails when libraries depend on each other in a circle, through their
# target_link_libraries or through #include lines between their folders.
#
#   scripts/check-library-cycles.sh SOURCE_ROOT
#
# Every folder whose CMakeLists.txt builds a library or a program is one
# node; tests/ and bench/ only use the libraries and are left out.
set -euo pipefail
root=${1:?usage: check-library-cycles.sh SOURCE_ROOT}
cd "$root"

declare -A folder_of # target name -> folder
nodes=()
while IFS= read -r list; do
  dir=$(dirname "$list")
  dir=${dir#./}
  found=0
  while IFS= read -r target; do
    folder_of[$target]=$dir
    found=1
  done < <(grep -oE '^\s*add_(library|executable)\(\s*[A-Za-z0-9_]+' "$list" |
    sed -E 's/.*\(\s*//' || true)
  ((found)) && nodes+=("$dir")
done < <(find . -name CMakeLists.txt -not -path './build*' -not -path './.git/*' \
  -not -path './tests/*' -not -path './bench/*' -not -path './CMakeLists.txt' | sort)

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

for node in "${nodes[@]}"; do
  # target_link_libraries( ... ) may span lines: join each call into one.
  { tr '\n' ' ' <"$node/CMakeLists.txt" | grep -oE 'target_link_libraries\([^)]*\)' || true; } |
    tr -s ' ()' '\n' | while IFS= read -r word; do
    to=${folder_of[$word]:-}
    if [[ -n $to && $to != "$node" ]]; then
      echo "$node $to links ${word}"
    fi
  done >>"$edges"
done

# Each include between two nodes: the node of a file or an include path is
# the deepest node folder that holds it.
grep -rEo '^#include *"[^"]+/[^"]+"' --include='*.h' --include='*.cpp' \
  --exclude-dir='build*' --exclude-dir=.git --exclude-dir=tests --exclude-dir=bench . |
  awk -v nodes="${nodes[*]}" '
    BEGIN { n = split(nodes, node, " ") }
    function node_of(path,   i, best) {
      best = ""
      for (i = 1; i <= n; i++)
        if (index(path, node[i] "/") == 1 && length(node[i]) > length(best)) best = node[i]
      return best
    }
    {
      file = substr($0, 1, index($0, ":") - 1); sub(/^\.\//, "", file)
      included = $0; sub(/^[^"]*"/, "", included); sub(/".*$/, "", included)
      from = node_of(file); to = node_of(included)
      if (from != "" && to != "" && from != to) print from, to, file, "includes", included
    }' >>"$edges"

if ! loop=$(cut -d' ' -f1,2 "$edges" | tsort 2>&1 >/dev/null) || [[ -n $loop ]]; then
  echo "Libraries depend on each other in a circle:"
  members=$(grep -v 'contains a loop' <<<"$loop" | sed 's/^tsort: //' | sort -u)
  while IFS= read -r edge; do
    read -r from to _ <<<"$edge"
    if grep -qxF "$from" <<<"$members" && grep -qxF "$to" <<<"$members"; then
      echo "  $from -> $to: ${edge#"$from $to "}"
    fi
  done < <(sort -u "$edges")
  exit 1
fi
echo "library cycles: none"
