#!/usr/bin/env bash
# Installs what the arm64 cross build and its emulated test run need on a
# Debian 12 host: the aarch64 cross compiler, qemu's user-mode emulator and
# Debian's arm64 builds of OpenCV (core, imgproc), GoogleTest and Google
# Benchmark. Safe to run again: nothing is fetched when everything is there.
#
# qemu-user (not qemu-user-static) is enough: CTest starts every test binary
# through qemu-aarch64 itself, so no binfmt registration is needed, and the
# dynamic emulator is a quarter of the size of the static one.
#
# corvina-track also reads pictures and video on arm64, through OpenCV's
# imgcodecs and videoio. Their arm64 packages cannot be installed beside the
# native ones on Debian 12: they pull in libraries that are not Multi-Arch
# (GDAL, GDCM, HDF4, ...), so apt would remove the native imgcodecs and
# videoio. Instead they are downloaded with everything they need that the
# host does not already have for arm64 and unpacked, without being installed,
# into an overlay root (default /opt/corvina-cross/arm64, or
# CORVINA_ARM64_OVERLAY). The toolchain file links against it and runs qemu
# with it as the library prefix, in front of the host's own arm64 files.
# The overlay also keeps the shlibs lines of the packages it holds, so that
# the arm64 tools package can depend on them.
set -euo pipefail
source "$(dirname "$0")/lib/apt.sh"

packages=(
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user
  libopencv-core-dev:arm64 libopencv-imgproc-dev:arm64
  libgtest-dev:arm64 libbenchmark-dev:arm64
)
overlay_packages=(libopencv-imgcodecs-dev:arm64 libopencv-videoio-dev:arm64)
overlay="${CORVINA_ARM64_OVERLAY:-/opt/corvina-cross/arm64}"

mapfile -t missing < <(missing_packages "${packages[@]}")
if [ "${#missing[@]}" -gt 0 ]; then
  # The arm64 package lists exist only after an update that follows adding
  # the architecture. Multi-Arch: same libraries must match their native
  # versions, so apt may upgrade a few native ones (libc6, zlib1g, ...)
  # alongside.
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    as_root dpkg --add-architecture arm64
  fi
  install_packages "${missing[@]}"
fi

# The overlay records what it was made from; it is made again when that
# differs (another package list, or the host's arm64 packages changed).
wanted="${overlay_packages[*]} / $({ dpkg-query -W -f='${Package}:${Architecture}=${Version}\n' '*:arm64' 2>/dev/null ||
  true; } | sort | md5sum | cut -d' ' -f1)"
if [ -f "$overlay/.made-from" ] && [ "$(cat "$overlay/.made-from")" = "$wanted" ]; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debs/partial" "$work/root"
# apt downloads as its own user, which must reach the download folder.
chmod 755 "$work"
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$work/debs/partial"; fi
if [ "${#missing[@]}" -eq 0 ]; then
  as_root apt-get update -qq
fi
# --download-only: apt plans the installation (which would replace the
# native codecs) but carries none of it out; the plan's packages are what
# the overlay needs beyond the host's arm64 packages.
as_root apt-get install -qq -y --download-only --no-install-recommends \
  -o Dir::Cache::archives="$work/debs" "${overlay_packages[@]}" >/dev/null
: >"$work/root/shlibs"
for deb in "$work"/debs/*.deb; do
  dpkg-deb -x "$deb" "$work/root"
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./shlibs 2>/dev/null >>"$work/root/shlibs" || true
done
echo "$wanted" >"$work/root/.made-from"
as_root mkdir -p "$(dirname "$overlay")"
as_root rm -rf "$overlay.old"
if [ -e "$overlay" ]; then as_root mv "$overlay" "$overlay.old"; fi
as_root cp -a "$work/root" "$overlay"
as_root rm -rf "$overlay.old"
echo "arm64 overlay: $(ls "$work"/debs/*.deb | wc -l) packages unpacked into $overlay"
