#!/usr/bin/env bash
# Many tracks built as one batch against one process per track: wall time,
# tracks a second, and the wall and processor time a track, for 1 and 2
# builds at once (GNU time: /usr/bin/time). The
# outputs of every way are compared byte for byte with those of the one
# process per track. Prints a Markdown table.
#   bash tools/batch-bench.sh [BUILD_DIR] [SMALL_COUNT] [LARGE_COUNT]
# BUILD_DIR defaults to build/; SMALL_COUNT tracks of 1,500 points over 0.03
# degree, like the example track (default 1000), and LARGE_COUNT of 10,000
# points over 0.1 degree (default 100), generated with kordava-trackgen.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"
small="${2:-1000}"
large="${3:-100}"
cli="$(pwd)/$build/cli/kordava-polygon-cli"
gen="$(pwd)/$build/tools/trackgen/kordava-trackgen"
for program in "$cli" "$gen"; do
  [[ -x "$program" ]] || { echo "missing $program: build the project first" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# make_set NAME COUNT POINTS SPAN: COUNT tracks in $work/NAME/in, their list
# (one process per track and the batch write into their own folders).
make_set() {
  local name=$1 count=$2 points=$3 span=$4 kinds=(road loop out-and-back parking city-grid mixed)
  mkdir -p "$work/$name/in"
  for ((i = 1; i <= count; i++)); do
    "$gen" --kind "${kinds[i % 6]}" --points "$points" --span "$span" --seed "$i" "$work/$name/in/t$i.plt"
  done
}

# run_way SET WAY: builds the set one way into $work/SET/WAY; prints its
# wall seconds and the processor seconds of it and its children (user + system).
run_way() {
  local set=$1 way=$2 dir="$work/$1/$2" list="$work/$1/$2.list"
  mkdir -p "$dir"
  : >"$list"
  for f in "$work/$set/in"/*.plt; do
    echo "$f $dir/$(basename "$f")" >>"$list"
  done
  local script
  case "$way" in
    process1) script='while read -r in out; do "$0" "$in" "$out" 2>/dev/null || true; done <"$1"' ;;
    process2) script='xargs -P 2 -n 2 sh -c '"'"'"$0" "$1" "$2" 2>/dev/null || true'"'"' "$0" <"$1"' ;;
    batch1) script='"$0" --batch "$1" --jobs 1 2>/dev/null || true' ;;
    batch2) script='"$0" --batch "$1" --jobs 2 2>/dev/null || true' ;;
  esac
  /usr/bin/time -f "%e %U %S" -o "$work/time" bash -c "$script" "$cli" "$list"
  read -r wall user system <"$work/time"
  echo "$wall $(echo "$user + $system" | bc -l)"
}

echo "load before: $(uptime)" >&2
make_set small "$small" 1500 0.03
make_set large "$large" 10000 0.1
echo "| tracks | way | seconds | tracks/s | ms a track | processor ms a track | outputs |"
echo "|---|---|---|---|---|---|---|"
for set in small large; do
  count=$([[ $set == small ]] && echo "$small" || echo "$large")
  label=$([[ $set == small ]] && echo "$small × 1,500 points" || echo "$large × 10,000 points")
  for way in process1 process2 batch1 batch2; do
    read -r seconds cpu < <(run_way "$set" "$way")
    same="identical"
    if [[ $way != process1 ]]; then
      for f in "$work/$set/process1"/*.plt; do
        cmp -s "$f" "$work/$set/$way/$(basename "$f")" || { same="DIFFER: $(basename "$f")"; break; }
      done
    fi
    case "$way" in
      process1) name="one process a track, one at a time" ;;
      process2) name="one process a track, two at a time (xargs -P 2)" ;;
      batch1) name="one batch, --jobs 1" ;;
      batch2) name="one batch, --jobs 2" ;;
    esac
    printf '| %s | %s | %.2f | %.1f | %.2f | %.2f | %s |\n' "$label" "$name" "$seconds" \
      "$(echo "$count / $seconds" | bc -l)" "$(echo "1000 * $seconds / $count" | bc -l)" \
      "$(echo "1000 * $cpu / $count" | bc -l)" "$same"
  done
done
echo "load after:  $(uptime)" >&2
