#!/usr/bin/env bash
# Cross-builds everything for 64-bit ARM Linux and runs the whole test suite
# under qemu-aarch64: CTest starts each test binary through the emulator that
# the toolchain file names, so the tests run unchanged (preset arm64). The
# suite includes corvina-track's own tests, which on arm64 too read a short
# video and a folder of pictures through OpenCV's arm64 codecs (the overlay
# of scripts/install-cross-deps.sh); the script fails if they are missing.
# Usage: scripts/run-arm64-tests.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-arm64}"

start=$SECONDS
bash scripts/install-deps.sh
bash scripts/install-cross-deps.sh
installed=$SECONDS
cmake --preset arm64 -B "$build"
cmake --build "$build" --parallel
built=$SECONDS
status=0
# The whole suite on the newest processor qemu models (its dot-product
# instructions select those kernels), then the kernel and search tests again
# on a baseline Armv8.0 core, where the library must fall back to the
# baseline kernels and give the same bytes. qemu-aarch64 reads the processor
# model from QEMU_CPU.
QEMU_CPU=max ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" || status=$?
QEMU_CPU=cortex-a53 ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" \
  -R '^(InstructionSets|KernelSets|AffineWarp|CrossCorrelate8u|ExactCorrelation|Pyramid|SearchThreads|PatternSearch|SteadyAllocations)\.' \
  || status=$?
for tool_test in VideoInput.TracksAnMjpegClipAlongItsPath ImageDirectory.TracksNumberedPicturesInOrder; do
  if ! ctest --test-dir "$build" -N -R "^${tool_test}\$" | grep -q "Total Tests: 1"; then
    echo "arm64: the tool's test $tool_test is missing: the build has no image or video input" >&2
    status=1
  fi
done
echo "arm64: install $((installed - start)) s, build $((built - installed)) s, emulated tests $((SECONDS - built)) s"
exit "$status"
