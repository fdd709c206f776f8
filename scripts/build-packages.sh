#!/usr/bin/env bash
# Builds the Debian packages (libcorvina1, libcorvina-dev, corvina-tools and,
# natively, python3-corvina) for this machine and for 64-bit ARM Linux, from
# a fresh machine, and checks
# them: installs what the builds need, builds the libraries and the tools in
# each build directory, runs CPack there, then
#   - lintian on every package: the script fails on any error;
#   - both architectures' Multi-Arch: same packages installed side by side,
#     with the other packages of this machine, into a scratch dpkg root (dpkg
#     replaces a package of the other architecture that is not Multi-Arch:
#     same, and refuses one whose shared files differ);
#   - apt's simulated installation of the same packages on this machine,
#     which must install all of them and remove nothing.
# Usage: scripts/build-packages.sh [native-build-dir [arm64-build-dir]]
# The packages land in <build-dir>/packages/.
set -euo pipefail
cd "$(dirname "$0")/.."
native="${1:-build}"
arm64="${2:-build-arm64}"
source scripts/lib/apt.sh

bash scripts/install-deps.sh
bash scripts/install-cross-deps.sh
mapfile -t missing < <(missing_packages lintian dpkg-dev)
if [ "${#missing[@]}" -gt 0 ]; then
  install_packages "${missing[@]}"
fi

package() {  # package PRESET BUILD-DIR
  cmake --preset "$1" -B "$2" >/dev/null
  local targets=(corvina corvina_static corvina-track)
  # The Python module, where the build has it (native builds with pybind11).
  if grep -q '^CORVINA_BUILD_PYTHON:BOOL=ON' "$2/CMakeCache.txt"; then targets+=(corvina_python); fi
  cmake --build "$2" --target "${targets[@]}" --parallel
  rm -rf "$2/packages"
  cpack --config "$2/CPackConfig.cmake" >/dev/null
}

package native "$native"
package arm64 "$arm64"
debs=("$native"/packages/*.deb "$arm64"/packages/*.deb)
ls -l "${debs[@]}"

echo "lintian:"
lintian_output="$(lintian --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v '^running with root privileges' || true)"
echo "${lintian_output:-(nothing to report)}"
if grep -q '^E: ' <<<"$lintian_output"; then
  echo "lintian reports errors" >&2
  exit 1
fi

# Every package of this machine and the arm64 packages that are Multi-Arch:
# same, installed into an empty dpkg database and root. Their dependencies
# are not in that root, so dpkg is told to go on without them; apt checks
# them below.
side_by_side=("$native"/packages/*.deb)
for deb in "$arm64"/packages/*.deb; do
  if [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ]; then side_by_side+=("$deb"); fi
done
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --add-architecture arm64
dpkg_output="$(dpkg --root="$root" --force-depends -i "${side_by_side[@]}" 2>&1)" || {
  echo "$dpkg_output" >&2
  exit 1
}
installed="$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' |
  sort)"
echo "installed side by side into a scratch root:"
echo "$installed"
expected="$(for deb in "${side_by_side[@]}"; do
  echo "ii  $(dpkg-deb -f "$deb" Package):$(dpkg-deb -f "$deb" Architecture)"
done | sort)"
if [ "$installed" != "$expected" ]; then
  echo "the scratch root holds other packages than expected:" >&2
  echo "$expected" >&2
  exit 1
fi
for triple in x86_64-linux-gnu aarch64-linux-gnu; do
  test -f "$root/usr/lib/$triple/libcorvina.so.1" || { echo "no libcorvina.so.1 for $triple in the scratch root" >&2; exit 1; }
done

# apt, on this machine, with its own packages: nothing may be removed.
mapfile -t local_debs < <(realpath "${side_by_side[@]}")
plan="$(apt-get install -s --no-install-recommends "${local_debs[@]}" 2>&1)" || {
  echo "$plan" >&2
  exit 1
}
if grep -q '^Remv ' <<<"$plan"; then
  echo "apt would remove packages to install these:" >&2
  grep '^Remv ' <<<"$plan" >&2
  exit 1
fi
echo "apt, simulated: $(grep -c '^Inst ' <<<"$plan") packages to install, none to remove"
