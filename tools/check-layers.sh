#!/usr/bin/env bash
# Fails, naming file:line, on any #include "X/..." of our own that reaches up
# a layer. The layers, lowest first; a folder includes only its own files and
# those of the layers below it (folders of one layer do not include each
# other). tests/, bench/, fuzz/ and tools/ stand above everything and are not
# checked.
#   bash tools/check-layers.sh [REPOSITORY]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
layers=(
  "platform"
  "values"
  "formats"
  "builder"
  "results"
  "preview"
  "app cli"
)

declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do
    rank[$folder]=$i
  done
done

cd "$root"
bad=0
for folder in "${!rank[@]}"; do
  [[ -d "$folder" ]] || continue
  mine=${rank[$folder]}
  while IFS=: read -r file line target; do
    to=${target%%/*}
    # An include of a folder that is no layer (a system or generated header).
    [[ -n "${rank[$to]+set}" ]] || continue
    if [[ "$to" != "$folder" ]] && ((rank[$to] >= mine)); then
      echo "$file:$line: $folder includes $target, of layer $to, not below it" >&2
      bad=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$folder" |
           sed -E 's/^([^:]+):([0-9]+):[^"]*"([^"]+)".*/\1:\2:\3/')
done
order="$(printf '%s < ' "${layers[@]}")"
order="${order% < }"
if ((bad)); then
  echo "layers, lowest first: $order" >&2
  exit 1
fi
echo "layers: no include reaches up ($order)"
