#!/usr/bin/env bash
# Runs two builds of the command-line tool on the same tracks and options and
# compares everything they produce: the PLT file, every export, standard
# error and the exit status. For changes that must keep the output byte for
# byte (a refactoring, a speed-up):
#
#   bash tools/compare-builds.sh OLD/kordava-polygon-cli NEW/kordava-polygon-cli [SEEDS]
#
# The tracks: examples/sample.plt, the track-input fuzz seeds, and SEEDS
# (default 8) generated tracks of every kind; each with five option sets.
# Prints one line per difference and a count; exits 1 when any run differs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
old="$(realpath "$1")"
new="$(realpath "$2")"
seeds="${3:-8}"
# The track generator of the new build's tree (or KORDAVA_TRACKGEN).
trackgen="${KORDAVA_TRACKGEN:-$(dirname "$new")/../tools/trackgen/kordava-trackgen}"
[[ -x "$trackgen" ]] || { echo "no track generator at $trackgen (set KORDAVA_TRACKGEN)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tracks"
cp examples/sample.plt "$work/tracks/sample.plt"
for f in fuzz/corpus/plt_reader/*; do cp "$f" "$work/tracks/fuzz-$(basename "$f")"; done
for kind in road loop out-and-back parking city-grid mixed; do
  for ((s = 1; s <= seeds; s++)); do
    span="0.0$((s % 9 + 1))"
    "$trackgen" --kind "$kind" --points $((300 * s)) --span "$span" --seed "$s" "$work/tracks/$kind-$s.plt" >/dev/null
  done
done

option_sets=(
  ""
  "--resolution 10 --band-width 4"
  "--no-outer-filter --no-inner-filter --close"
  "--no-curvature --outer-filter 10 --inner-filter 1 --band-width 42 --resolution 100"
  "--no-outer --export z.geojson --export z.kml --export z.wkt"
)

runs=0
differ=0
for track in "$work"/tracks/*; do
  for ((o = 0; o < ${#option_sets[@]}; o++)); do
    for side in old new; do
      dir="$work/$side"
      rm -rf "$dir"
      mkdir -p "$dir"
      cp "$track" "$dir/in.plt"
      tool="$old"
      [[ $side == new ]] && tool="$new"
      # shellcheck disable=SC2086
      (cd "$dir" && { status=0; timeout 120 "$tool" ${option_sets[o]} in.plt out.plt 2>stderr.txt || status=$?; echo "$status" >status.txt; })
    done
    runs=$((runs + 1))
    if ! diff -r -q "$work/old" "$work/new" >/dev/null; then
      differ=$((differ + 1))
      echo "differs: $(basename "$track") [${option_sets[o]}]: $(diff -r -q "$work/old" "$work/new" | tr '\n' ' ')"
    fi
  done
done
echo "compared: $runs runs, $((runs - differ)) identical, $differ differ"
((differ == 0))
