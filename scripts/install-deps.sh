#!/usr/bin/env bash
# Installs the Debian packages that the native build, the tests and the benchmarks need.
# Safe to run again: nothing is fetched when everything is there.
set -euo pipefail
source "$(dirname "$0")/lib/apt.sh"

packages=(
  build-essential cmake ninja-build pkg-config git
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  binutils
  pybind11-dev python3-pybind11 python3-dev python3-pytest python3-numpy
)

mapfile -t missing < <(missing_packages "${packages[@]}")
if [ "${#missing[@]}" -gt 0 ]; then
  install_packages "${missing[@]}"
fi
