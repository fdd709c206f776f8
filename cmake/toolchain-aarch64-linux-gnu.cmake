# Cross build for 64-bit ARM Linux on a Debian host, with Debian's cross
# compiler (g++-aarch64-linux-gnu) and Debian's arm64 multiarch packages
# (libopencv-*-dev:arm64 and friends, installed by scripts/install-cross-deps.sh,
# and the overlay of the codec libraries below).
#
#   cmake -S . -B build-arm64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
#
# Test binaries run under qemu's user-mode emulator, which CTest starts by
# itself through CMAKE_CROSSCOMPILING_EMULATOR, so no binfmt registration is
# needed on the build machine.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CORVINA_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${CORVINA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CORVINA_CROSS_TRIPLE}-g++)

# The binary utilities of the same toolchain: the exported-symbol check reads
# the shared library with CMAKE_NM, and the host's own tools must not be
# picked up from PATH for ARM objects.
foreach(tool IN ITEMS AR RANLIB NM OBJCOPY OBJDUMP READELF STRIP)
  string(TOLOWER "${tool}" tool_name)
  find_program(CMAKE_${tool} NAMES ${CORVINA_CROSS_TRIPLE}-${tool_name})
endforeach()
find_program(CMAKE_LINKER NAMES ${CORVINA_CROSS_TRIPLE}-ld)

# Debian multiarch keeps the arm64 libraries beside the native ones, in
# /usr/lib/aarch64-linux-gnu, and arm64-specific headers in
# /usr/include/aarch64-linux-gnu: the library architecture makes find_library,
# find_path and find_package search those instead of the x86_64-linux-gnu
# ones. The cross toolchain's own tree (libc6-dev-arm64-cross) comes first.
set(CMAKE_LIBRARY_ARCHITECTURE ${CORVINA_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${CORVINA_CROSS_TRIPLE})
# Programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# OpenCV's arm64 imgcodecs and videoio, with the libraries they need beyond
# the host's arm64 packages, unpacked by scripts/install-cross-deps.sh into
# an overlay root (they cannot be installed beside the native ones). The
# linker resolves their own dependencies there, and qemu looks there first.
set(CORVINA_ARM64_OVERLAY /opt/corvina-cross/arm64 CACHE PATH
    "Root of the arm64 libraries unpacked beside the host's (scripts/install-cross-deps.sh)")
if(IS_DIRECTORY "${CORVINA_ARM64_OVERLAY}/usr/lib/${CORVINA_CROSS_TRIPLE}")
  list(APPEND CMAKE_FIND_ROOT_PATH "${CORVINA_ARM64_OVERLAY}")
  # Some of them (GDAL's) are not multiarch and sit in /usr/lib itself.
  set(corvina_overlay_link "")
  foreach(dir IN ITEMS usr/lib/${CORVINA_CROSS_TRIPLE} lib/${CORVINA_CROSS_TRIPLE} usr/lib)
    string(APPEND corvina_overlay_link " -Wl,-rpath-link,${CORVINA_ARM64_OVERLAY}/${dir}")
  endforeach()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "${corvina_overlay_link}")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "${corvina_overlay_link}")
  set(corvina_default_ld_prefix "${CORVINA_ARM64_OVERLAY}")
else()
  set(corvina_default_ld_prefix /)
endif()

# qemu-aarch64 runs the test binaries with the arm64 system's own dynamic
# loader (/lib/ld-linux-aarch64.so.1 from libc6:arm64, on which all the arm64
# packages depend), as the target does. The loader must come from the
# same glibc build as libc.so.6: pairing the cross toolchain's loader
# (-L /usr/aarch64-linux-gnu, libc6-arm64-cross) with the multiarch libc.so.6,
# which the loader's cache finds first, hangs every thread creation. The
# prefix (the overlay, or "/") also overrides a qemu-binfmt prefix link to the
# cross tree, should one exist; a file the overlay lacks, the loader and libc
# among them, qemu takes from the host's own root.
set(CORVINA_QEMU_LD_PREFIX "${corvina_default_ld_prefix}" CACHE PATH
    "Root under which qemu-aarch64 looks up the ARM dynamic loader and libraries")
# Without qemu the tests fail naming CORVINA_QEMU_AARCH64-NOTFOUND. The
# emulated processor is qemu's default unless QEMU_CPU names another when the
# tests run (scripts/run-arm64-tests.sh runs them on "max", with the Armv8.2
# dot-product instructions, and on "cortex-a53", without).
find_program(CORVINA_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CORVINA_QEMU_AARCH64};-L;${CORVINA_QEMU_LD_PREFIX}")
