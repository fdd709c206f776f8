#!/usr/bin/env bash
# Builds the Debian packages (libcorvina1, libcorvina-dev) for this machine and
# for 64-bit ARM Linux, from a fresh machine: installs what the builds need,
# builds the two libraries in each build directory and runs CPack there.
# Usage: scripts/build-packages.sh [native-build-dir [arm64-build-dir]]
# The packages land in <build-dir>/packages/.
set -euo pipefail
cd "$(dirname "$0")/.."
native="${1:-build}"
arm64="${2:-build-arm64}"

bash scripts/install-deps.sh
bash scripts/install-cross-deps.sh

package() {
  local build="$1"
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$build" --target corvina corvina_static --parallel
  cpack --config "$build/CPackConfig.cmake"
}

package "$native"
package "$arm64" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-aarch64-linux-gnu.cmake"
ls -l "$native"/packages/*.deb "$arm64"/packages/*.deb
