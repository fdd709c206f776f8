#!/usr/bin/env bash
# Installs what the arm64 cross build and its emulated test run need on a
# Debian 12 host: the aarch64 cross compiler, qemu's user-mode emulator and
# Debian's arm64 builds of OpenCV (core, imgproc), GoogleTest and Google
# Benchmark. The optional OpenCV modules (imgcodecs, videoio) are left out on
# purpose: they pull in over a hundred further arm64 packages, and the build
# does without them.
# Safe to run again: nothing is fetched when everything is there.
#
# qemu-user (not qemu-user-static) is enough: CTest starts every test binary
# through qemu-aarch64 itself, so no binfmt registration is needed, and the
# dynamic emulator is a quarter of the size of the static one.
set -euo pipefail
source "$(dirname "$0")/lib/apt.sh"

packages=(
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user
  libopencv-core-dev:arm64 libopencv-imgproc-dev:arm64
  libgtest-dev:arm64 libbenchmark-dev:arm64
)

mapfile -t missing < <(missing_packages "${packages[@]}")
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

# The arm64 package lists exist only after an update that follows adding the
# architecture. Multi-Arch: same libraries must match their native versions,
# so apt may upgrade a few native ones (libc6, zlib1g, ...) alongside.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  as_root dpkg --add-architecture arm64
fi
install_packages "${missing[@]}"
