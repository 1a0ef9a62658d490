#!/usr/bin/env bash
# Runs two builds of the command-line tool on the same tracks and options and
# compares everything they produce: the PLT file, every export, standard
# error and the exit status. For changes that must keep the output byte for
# byte (a refactoring, a speed-up):
#
#   bash tools/compare-builds.sh OLD/kordava-polygon-cli NEW/kordava-polygon-cli [SEEDS]
#
# Across platforms, NEW may be the Windows build, run through wine
# (KORDAVA_NEW_RUNNER=wine; tools/test-windows.sh does this), with the Linux
# build's track generator (KORDAVA_TRACKGEN):
#   KORDAVA_NEW_RUNNER=wine KORDAVA_TRACKGEN=build/tools/trackgen/kordava-trackgen \
#     bash tools/compare-builds.sh build/cli/kordava-polygon-cli build-win/cli/kordava-polygon-cli.exe
#
# The tracks: examples/sample.plt, the track-input fuzz seeds, SEEDS
# (default 8) generated tracks of every kind and two large ones (whose builds
# give resolution hints); each with six option sets, one of them verbose.
# Then the hand-over fuzz seeds as --received blocks, and help, version and
# usage errors. Prints one line per difference and a count; exits 1 when any
# run differs.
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
for span in 0.25 0.4; do
  "$trackgen" --kind road --points 400 --span "$span" --seed 3 "$work/tracks/large-$span.plt" >/dev/null
done

option_sets=(
  ""
  "--resolution 10 --band-width 4"
  "--no-outer-filter --no-inner-filter --close"
  "--no-curvature --outer-filter 10 --inner-filter 1 --band-width 42 --resolution 100"
  "--no-outer --export z.geojson --export z.kml --export z.wkt"
  "--verbose --resolution 100 --band-width 8"
)

runs=0
differ=0
# Runs both builds in fresh folders holding FILE as NAME, with ARGS.
compare() {
  local label="$1" file="$2" name="$3"
  shift 3
  local side dir tool
  for side in old new; do
    dir="$work/$side"
    rm -rf "$dir"
    mkdir -p "$dir"
    [[ -n $file ]] && cp "$file" "$dir/$name"
    tool=("$old")
    [[ $side == new ]] && tool=(${KORDAVA_NEW_RUNNER:-} "$new")
    (cd "$dir" && { status=0; timeout 120 "${tool[@]}" "$@" >stdout.txt 2>stderr.txt || status=$?; echo "$status" >status.txt; })
  done
  runs=$((runs + 1))
  if ! diff -r -q "$work/old" "$work/new" >/dev/null; then
    differ=$((differ + 1))
    echo "differs: $label: $(diff -r -q "$work/old" "$work/new" | tr '\n' ' ')"
    # The status lines say why, when a side failed where the other did not.
    diff "$work/old/stderr.txt" "$work/new/stderr.txt" | head -n 8 || true
  fi
}

for track in "$work"/tracks/*; do
  for ((o = 0; o < ${#option_sets[@]}; o++)); do
    # shellcheck disable=SC2086
    compare "$(basename "$track") [${option_sets[o]}]" "$track" in.plt ${option_sets[o]} in.plt out.plt
  done
done
for block in fuzz/corpus/handover/*; do
  compare "$(basename "$block") [--received]" "$block" in.bin --received in.bin --device 17 out.plt
done
# A block one byte above the hand-over limit is refused before it is read.
truncate -s $((256 * 1024 * 1024 + 1)) "$work/too-large.bin"
compare "too-large.bin [--received]" "$work/too-large.bin" in.bin --received in.bin --device 17 out.plt
compare "--help" "" "" --help
compare "--version" "" "" --version
compare "usage error" "" "" --resolution 5 in.plt out.plt
echo "compared: $runs runs, $((runs - differ)) identical, $differ differ"
((differ == 0))
