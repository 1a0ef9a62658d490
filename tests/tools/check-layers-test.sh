#!/usr/bin/env bash
# The layer check on a small tree: it names every include that reaches up or
# sideways, and only those; the same tree without them passes.
set -euo pipefail
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform,values,formats,builder,results,app,cli,tests}
printf '#include "platform/Paths.h"\n#include "values/Zones.h"\n#include "results/AfterBuild.h"\n' >"$tree/builder/Job.cpp"
printf '#include "formats/OgrFormats.h"\n#include <gdal_priv.h>\n#include "ogr_api.h"\n' >"$tree/formats/Read.h"
printf '  #  include "builder/Types.h"\n' >"$tree/values/Bad.h"
printf '#include "cli/CliRun.h"\n' >"$tree/app/Window.cpp"
printf '#include "app/Unit1.h"\n' >"$tree/tests/WindowTest.cpp"
fail() { echo "FAIL: $*" >&2; exit 1; }

if out="$(bash "$check" "$tree" 2>&1)"; then fail "a tree with up-reaching includes passed"; fi
for where in "builder/Job.cpp:3:" "values/Bad.h:1:" "app/Window.cpp:1:"; do
  grep -qF "$where" <<<"$out" || fail "not named: $where in: $out"
done
[[ "$(grep -c 'includes' <<<"$out")" == 3 ]] || fail "more than the three named: $out"

rm "$tree/values/Bad.h" "$tree/app/Window.cpp"
sed -i '3d' "$tree/builder/Job.cpp"
out="$(bash "$check" "$tree" 2>&1)" || fail "a clean tree failed: $out"
echo "ok"
