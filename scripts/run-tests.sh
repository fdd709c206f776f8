#!/usr/bin/env bash
# Installs what the build needs, configures, builds and runs the test suite:
# first natively (preset native, build/), then cross-built for 64-bit ARM
# Linux under qemu-aarch64 (scripts/run-arm64-tests.sh, preset arm64,
# build-arm64/).
# Usage: scripts/run-tests.sh [native-build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

bash scripts/install-deps.sh
cmake --preset native -B "$build"
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

bash scripts/run-arm64-tests.sh build-arm64
