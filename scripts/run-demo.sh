#!/usr/bin/env bash
# The main job, from a fresh machine: installs what the build needs, builds
# corvina-track and tracks the generated default sequence, checking every
# centre against the known path and drawing the track into
# <build-dir>/corvina-overview.png (preset native, build/ by default); then
# the rotating variant through the class API, checking centres and angles
# (<build-dir>/corvina-rotate.png).
# Usage: scripts/run-demo.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

bash scripts/install-deps.sh
cmake --preset native -B "$build"
cmake --build "$build" --target corvina-track --parallel
"$build/tools/corvina-track" --check-accuracy 1.0 --csv "$build/corvina-track.csv" \
  --overview "$build/corvina-overview.png"
"$build/tools/corvina-track" --scene rotate --tolerance 30 --subpixel --check-accuracy 1.0 --check-angle 3.0 \
  --csv "$build/corvina-rotate.csv" --overview "$build/corvina-rotate.png"
echo "per-frame results in $build/corvina-track.csv and $build/corvina-rotate.csv"
