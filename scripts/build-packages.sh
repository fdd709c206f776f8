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

package() {  # package PRESET BUILD-DIR
  cmake --preset "$1" -B "$2"
  cmake --build "$2" --target corvina corvina_static --parallel
  cpack --config "$2/CPackConfig.cmake"
}

package native "$native"
package arm64 "$arm64"
ls -l "$native"/packages/*.deb "$arm64"/packages/*.deb
