# Debian packages, one per install component, built with
#   cpack --config <build>/CPackConfig.cmake
# (scripts/build-packages.sh builds them for both architectures and checks
# them with lintian):
#
#   libcorvina1     runtime: the shared library and its SONAME link, with a
#                   shlibs file and the ldconfig trigger (Multi-Arch: same)
#   libcorvina-dev  development: headers, static library, development link,
#                   CMake package and pkg-config files (Multi-Arch: same)
#   corvina-tools   tools: corvina-track (Multi-Arch: foreign)
#
# Every package carries /usr/share/doc/<package>/copyright (machine-readable,
# Apache-2.0) and changelog.Debian.gz, the same bytes on every architecture,
# as Multi-Arch: same requires of files outside the library directory. The
# Depends of a package with binaries are what dpkg-shlibdeps finds for them
# when cpack runs (cmake/PackageDepends.cmake), followed by those the binaries
# cannot show. Version, maintainer and changes come from the top entry of
# cmake/debian/changelog, which must name this project version.
#
# The packages install under /usr, with the library directory of this build
# (lib/<multiarch>), and are made for the architecture being built for, which
# in a cross build is not the machine's own.
#
# Another package is one more install component and one call of
# corvina_deb_package() below, before include(CPack).

set(CORVINA_DEB_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/debian")
set(CORVINA_DEB_BUILD_DIR "${PROJECT_BINARY_DIR}/debian")

# The top entry of the changelog: "corvina (VERSION) DIST; urgency=..." and
# its trailer " -- NAME <ADDRESS>  DATE".
file(STRINGS "${CORVINA_DEB_SOURCE_DIR}/changelog" changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^corvina \\(([^)]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not start with an entry of corvina: ${changelog_head}")
endif()
set(CORVINA_DEB_VERSION "${CMAKE_MATCH_1}")
if(NOT CORVINA_DEB_VERSION MATCHES "^${PROJECT_VERSION}-([0-9]+)$")
  message(FATAL_ERROR "the top entry of cmake/debian/changelog is for ${CORVINA_DEB_VERSION}, not for this "
                      "version ${PROJECT_VERSION}: add an entry ${PROJECT_VERSION}-1")
endif()
set(CORVINA_DEB_RELEASE "${CMAKE_MATCH_1}")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- (.+ <[^>]+>)  ")
    set(CORVINA_PACKAGE_MAINTAINER "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
if(NOT CORVINA_PACKAGE_MAINTAINER)
  message(FATAL_ERROR "the top entry of cmake/debian/changelog has no trailer line naming its maintainer")
endif()

# Debian's name for the architecture being built for.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CORVINA_DEB_ARCH arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(CORVINA_DEB_ARCH amd64)
else()
  set(CORVINA_DEB_ARCH "${CMAKE_SYSTEM_PROCESSOR}")
endif()

# The documentation files of every package, made once. gzip -n leaves out
# the name and time, so the bytes are the same on every build.
configure_file("${CORVINA_DEB_SOURCE_DIR}/copyright.in" "${CORVINA_DEB_BUILD_DIR}/copyright" @ONLY)
find_program(CORVINA_GZIP gzip REQUIRED)
execute_process(COMMAND "${CORVINA_GZIP}" -9nc "${CORVINA_DEB_SOURCE_DIR}/changelog"
                OUTPUT_FILE "${CORVINA_DEB_BUILD_DIR}/changelog.Debian.gz" RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip of cmake/debian/changelog failed: ${gzip_result}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CORVINA_DEB_SOURCE_DIR}/changelog")

# The shlibs line of the shared library: a package built against this
# version needs at least this version.
set(CORVINA_DEB_SHLIBS "libcorvina ${PROJECT_VERSION_MAJOR} libcorvina${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})")
file(WRITE "${CORVINA_DEB_BUILD_DIR}/shlibs" "${CORVINA_DEB_SHLIBS}\n")

# corvina_deb_package(COMPONENT <component> NAME <package> SECTION <section>
#                     MULTIARCH same|foreign|no DESCRIPTION <synopsis> <lines>...
#                     [DEPENDS <dependency>...] [BINARIES <target>...] [SHARED_LIBRARY])
# makes the install component <component> the Debian package <package>.
# DESCRIPTION: the synopsis, then the lines of the extended description.
# DEPENDS: dependencies the binaries cannot show. BINARIES: targets whose
# shared-library dependencies dpkg-shlibdeps adds. SHARED_LIBRARY: the
# package of libcorvina.so, with its shlibs file and the ldconfig trigger.
set(CORVINA_DEB_COMPONENTS "")
set(CORVINA_DEB_BINARY_LISTS "")
function(corvina_deb_package)
  cmake_parse_arguments(ARG "SHARED_LIBRARY" "COMPONENT;NAME;SECTION;MULTIARCH" "DESCRIPTION;DEPENDS;BINARIES"
                        ${ARGN})
  string(TOUPPER "${ARG_COMPONENT}" C)
  set(CPACK_DEBIAN_${C}_PACKAGE_NAME "${ARG_NAME}" PARENT_SCOPE)
  set(CPACK_DEBIAN_${C}_PACKAGE_SECTION "${ARG_SECTION}" PARENT_SCOPE)
  list(JOIN ARG_DESCRIPTION "\n" description)
  set(CPACK_DEBIAN_${C}_DESCRIPTION "${description}" PARENT_SCOPE)
  list(JOIN ARG_DEPENDS ", " depends)
  set(CORVINA_DEB_${C}_DEPENDS "${depends}" PARENT_SCOPE)
  if(ARG_SHARED_LIBRARY)
    set(CPACK_DEBIAN_${C}_PACKAGE_CONTROL_EXTRA "${CORVINA_DEB_BUILD_DIR}/shlibs"
        "${CORVINA_DEB_SOURCE_DIR}/triggers" PARENT_SCOPE)
  endif()
  install(FILES "${CORVINA_DEB_BUILD_DIR}/copyright" "${CORVINA_DEB_BUILD_DIR}/changelog.Debian.gz"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${ARG_NAME}" COMPONENT "${ARG_COMPONENT}")
  set(binaries "")
  foreach(target IN LISTS ARG_BINARIES)
    list(APPEND binaries "$<TARGET_FILE:${target}>")
  endforeach()
  set(CORVINA_DEB_COMPONENTS ${CORVINA_DEB_COMPONENTS} "${ARG_COMPONENT}" PARENT_SCOPE)
  string(APPEND CORVINA_DEB_BINARY_LISTS "set(CORVINA_DEB_${C}_BINARIES \"${binaries}\")\n"
         "set(CORVINA_DEB_MULTIARCH_${ARG_NAME} ${ARG_MULTIARCH})\n")
  set(CORVINA_DEB_BINARY_LISTS "${CORVINA_DEB_BINARY_LISTS}" PARENT_SCOPE)
endfunction()

corvina_deb_package(
  COMPONENT runtime NAME "libcorvina${PROJECT_VERSION_MAJOR}" SECTION libs MULTIARCH same SHARED_LIBRARY
  DESCRIPTION "template matching for embedded video trackers"
              "The shared library libcorvina.so.${PROJECT_VERSION_MAJOR}, whose exported matcher operations a"
              "tracking application loads and calls frame by frame: a coarse-to-fine"
              "normalised cross-correlation on image pyramids, optionally over rotation"
              "angles."
  BINARIES corvina)

corvina_deb_package(
  COMPONENT development NAME libcorvina-dev SECTION libdevel MULTIARCH same
  DESCRIPTION "template matching for embedded video trackers - development files"
              "Headers, the static library with the class API and the utilities, the"
              "CMake package (find_package(Corvina)) and the pkg-config files"
              "(corvina.pc, corvina-static.pc)."
  DEPENDS "libcorvina${PROJECT_VERSION_MAJOR} (= ${CORVINA_DEB_VERSION})" libopencv-core-dev libopencv-imgproc-dev)

if(TARGET corvina-track)
  corvina_deb_package(
    COMPONENT tools NAME corvina-tools SECTION video MULTIARCH foreign
    DESCRIPTION "template matching for embedded video trackers - command-line tracker"
                "corvina-track follows one object through an image sequence, a file of raw"
                "frames or a video with the Corvina matcher, and reports per frame where"
                "it found the object, whether the track was lost and how long each search"
                "took."
    BINARIES corvina-track)
endif()

if(TARGET corvina_python)
  # The module is built for the Python 3 of this machine, whose version its
  # file name carries.
  set(python_version "${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}")
  math(EXPR python_next "${Python3_VERSION_MINOR} + 1")
  corvina_deb_package(
    COMPONENT python NAME python3-corvina SECTION python MULTIARCH same
    DESCRIPTION "template matching for embedded video trackers - Python 3 module"
                "The module corvina: numpy frames (8-bit and 16-bit grey, RGB24, NV12)"
                "searched through the exported operations with their settings, and whole"
                "8-bit images through the class API, with rotation and sub-pixel"
                "positions. The search releases the interpreter lock."
    DEPENDS "python3 (>= ${python_version})" "python3 (<< ${Python3_VERSION_MAJOR}.${python_next})" python3-numpy
    BINARIES corvina_python)
endif()

# What cpack reads when it runs, after the build: each package's binaries,
# for cmake/PackageDepends.cmake, and its Multi-Arch value, for
# cmake/DebMultiArch.cmake. In a cross build dpkg-shlibdeps reads the
# target's binaries, and finds the codec libraries of the arm64 overlay
# (cmake/toolchain-aarch64-linux-gnu.cmake) with the shlibs lines the overlay
# keeps.
set(private_dirs "${PROJECT_BINARY_DIR}")
set(extra_shlibs "")
if(CMAKE_CROSSCOMPILING AND CORVINA_ARM64_OVERLAY AND EXISTS "${CORVINA_ARM64_OVERLAY}/shlibs")
  list(APPEND private_dirs "${CORVINA_ARM64_OVERLAY}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}"
       "${CORVINA_ARM64_OVERLAY}/usr/lib")
  set(extra_shlibs "${CORVINA_ARM64_OVERLAY}/shlibs")
endif()
file(GENERATE OUTPUT "${CORVINA_DEB_BUILD_DIR}/package-depends.cmake" CONTENT
"# Generated by cmake/Packaging.cmake.
set(CORVINA_DEB_ARCH \"${CORVINA_DEB_ARCH}\")
set(CORVINA_DEB_BUILD_DIR \"${CORVINA_DEB_BUILD_DIR}\")
set(CORVINA_DEB_SHLIBS \"${CORVINA_DEB_SHLIBS}\")
set(CORVINA_DEB_EXTRA_SHLIBS \"${extra_shlibs}\")
set(CORVINA_DEB_PRIVATE_DIRS \"${private_dirs}\")
${CORVINA_DEB_BINARY_LISTS}include(\"${CMAKE_CURRENT_LIST_DIR}/PackageDepends.cmake\")
")
foreach(component IN LISTS CORVINA_DEB_COMPONENTS)
  string(TOUPPER "${component}" C)
  set(CPACK_DEBIAN_${C}_PACKAGE_DEPENDS "${CORVINA_DEB_${C}_DEPENDS}")
endforeach()
set(CPACK_PROJECT_CONFIG_FILE "${CORVINA_DEB_BUILD_DIR}/package-depends.cmake")
# CPack of CMake 3.25 writes no Multi-Arch field: the finished packages get
# theirs afterwards.
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebMultiArch.cmake")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvina)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${CORVINA_DEB_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_SOURCE corvina)
set(CPACK_PACKAGE_CONTACT "${CORVINA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVINA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${CORVINA_DEB_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${CORVINA_DEB_ARCH}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shlibs and triggers files are data, not scripts.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack's own dependency scan (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) and shlibs
# file (CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS) would also write maintainer
# scripts that call ldconfig; the trigger does that job.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
