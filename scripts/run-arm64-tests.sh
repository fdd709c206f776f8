#!/usr/bin/env bash
# Cross-builds everything for 64-bit ARM Linux and runs the whole test suite
# under qemu-aarch64: CTest starts each test binary through the emulator that
# the toolchain file names, so the tests run unchanged (preset arm64).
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
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" || status=$?
echo "arm64: install $((installed - start)) s, build $((built - installed)) s, emulated tests $((SECONDS - built)) s"
exit "$status"
