# Install rules and packaging.
#
#   <prefix>/lib/libcorvina.so.1.0.1, its SONAME link libcorvina.so.1 and the
#                      development link libcorvina.so
#   <prefix>/lib/libcorvina.a
#   <prefix>/include/corvina/                  the public headers, included as
#                      <corvina/...>: the exported operations and the boundary
#                      records at the top (no OpenCV), the class API beside
#                      them, ingestion/ and utils/ for the free functions
#   <prefix>/bin/corvina-track                 the command-line tracker
#   <prefix>/share/doc/<package>/              copyright and changelog.Debian.gz
#                      of each Debian package (cmake/Packaging.cmake)
#   <prefix>/lib/cmake/Corvina/                find_package(Corvina), and
#                      find_package(corvina) in lower case: targets
#                      Corvina::corvina (shared: the exported operations,
#                      no OpenCV headers needed) and Corvina::corvina_static
#                      (everything, with OpenCV core and imgproc)
#   <prefix>/lib/pkgconfig/corvina.pc          the shared library
#   <prefix>/lib/pkgconfig/corvina-static.pc   the static library
#
# lib is lib/<multiarch> on Debian (cmake/InstallDirs.cmake).
#
# Three components: runtime (the shared library and its SONAME link),
# development (headers, static library, CMake and pkg-config files) and tools
# (corvina-track, tools/CMakeLists.txt); the Debian packages follow them
# (cmake/Packaging.cmake). Everything is under the Apache License 2.0
# (LICENSE), which the package files state too.

include(CMakePackageConfigHelpers)

set(CORVINA_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Corvina")

install(TARGETS corvina corvina_static
  EXPORT CorvinaTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)

# The public headers (CORVINA_PUBLIC_HEADERS, listed with the sources), by
# folder.
foreach(header IN LISTS CORVINA_PUBLIC_HEADERS)
  get_filename_component(folder "${header}" DIRECTORY)
  install(FILES "${CORVINA_PUBLIC_INCLUDE_DIR}/${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${folder}"
    COMPONENT development)
endforeach()

install(EXPORT CorvinaTargets
  NAMESPACE Corvina::
  DESTINATION "${CORVINA_CMAKE_INSTALL_DIR}"
  COMPONENT development)

configure_package_config_file(
  "${CMAKE_CURRENT_SOURCE_DIR}/cmake/CorvinaConfig.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/CorvinaConfig.cmake"
  INSTALL_DESTINATION "${CORVINA_CMAKE_INSTALL_DIR}")
write_basic_package_version_file(
  "${CMAKE_CURRENT_BINARY_DIR}/CorvinaConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
# The package finds OpenCV the way this build did: Debian's per-module
# packages ship no OpenCV package configuration.
# find_package(corvina) reads the lower-case names, which lead to the same files.
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/CorvinaConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/CorvinaConfigVersion.cmake"
  "${CMAKE_CURRENT_SOURCE_DIR}/cmake/corvina-config.cmake"
  "${CMAKE_CURRENT_SOURCE_DIR}/cmake/corvina-config-version.cmake"
  "${CMAKE_CURRENT_SOURCE_DIR}/cmake/FindOpenCVModules.cmake"
  DESTINATION "${CORVINA_CMAKE_INSTALL_DIR}"
  COMPONENT development)

# pkg-config: Debian's per-module OpenCV packages ship no opencv4.pc either,
# so the OpenCV include directory and libraries are written out as found here.
get_target_property(CORVINA_PC_OPENCV_INCLUDES opencv_core INTERFACE_INCLUDE_DIRECTORIES)
set(CORVINA_PC_OPENCV_CFLAGS "")
foreach(dir IN LISTS CORVINA_PC_OPENCV_INCLUDES)
  string(APPEND CORVINA_PC_OPENCV_CFLAGS " -I${dir}")
endforeach()
set(CORVINA_PC_DL_LIBS "")
foreach(lib IN LISTS CMAKE_DL_LIBS)
  string(APPEND CORVINA_PC_DL_LIBS " -l${lib}")
endforeach()
# Directories relative to the .pc file, so that an installation can be moved
# (or made with cmake --install --prefix).
file(RELATIVE_PATH CORVINA_PC_UP "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" CORVINA_PC_UP "${CORVINA_PC_UP}")
set(CORVINA_PC_PREFIX "\${pcfiledir}/${CORVINA_PC_UP}")
foreach(kind IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(CORVINA_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(CORVINA_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
foreach(pc IN ITEMS corvina corvina-static)
  configure_file("${CMAKE_CURRENT_SOURCE_DIR}/cmake/${pc}.pc.in" "${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc" @ONLY)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
    COMPONENT development)
endforeach()

include(Packaging)
