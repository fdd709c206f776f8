# cmake -DSETTINGS=<settings.cmake> -P run.cmake
# Installs the build into a scratch prefix, checks the layout, and builds and
# runs one consumer of each kind (exported operations, class API, utility)
# through the CMake package and through pkg-config.
include("${SETTINGS}")

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

set(prefix "${WORK_DIR}/prefix")
set(libdir "${prefix}/${LIBDIR}")
file(REMOVE_RECURSE "${prefix}" "${WORK_DIR}/cmake-build" "${WORK_DIR}/pkgconfig-build")

run_checked("cmake --install" "${CMAKE_COMMAND}" --install "${PROJECT_BUILD_DIR}" --prefix "${prefix}")

# The shared library under its full version, reached through the SONAME link
# that the loader uses and the development link that the linker uses.
function(expect_link link target)
  if(NOT IS_SYMLINK "${libdir}/${link}")
    message(FATAL_ERROR "${libdir}/${link} is not a symbolic link")
  endif()
  file(READ_SYMLINK "${libdir}/${link}" points_to)
  if(NOT points_to STREQUAL target)
    message(FATAL_ERROR "${link} points to ${points_to}, not ${target}")
  endif()
endfunction()
expect_link(libcorvina.so libcorvina.so.${SOVERSION})
expect_link(libcorvina.so.${SOVERSION} libcorvina.so.${VERSION})
foreach(file IN ITEMS
    "${LIBDIR}/libcorvina.so.${VERSION}" "${LIBDIR}/libcorvina.a"
    "${INCLUDEDIR}/corvina/matcher_api.h" "${INCLUDEDIR}/corvina/interface_records.h"
    "${INCLUDEDIR}/corvina/pattern_matcher.h" "${INCLUDEDIR}/corvina/template_records.h"
    "${INCLUDEDIR}/corvina/utils/records.h" "${INCLUDEDIR}/corvina/utils/box_measures.h"
    "${INCLUDEDIR}/corvina/ingestion/frame_extraction.h"
    "${LIBDIR}/cmake/Corvina/CorvinaConfig.cmake" "${LIBDIR}/cmake/Corvina/CorvinaConfigVersion.cmake"
    "${LIBDIR}/cmake/Corvina/FindOpenCVModules.cmake" "${LIBDIR}/pkgconfig/corvina.pc"
    "${LIBDIR}/pkgconfig/corvina-static.pc")
  if(NOT EXISTS "${prefix}/${file}" OR IS_SYMLINK "${prefix}/${file}")
    message(FATAL_ERROR "installation lacks the file ${file}")
  endif()
endforeach()

# Through the CMake package, with the same compiler and toolchain.
set(configure_args -S "${CONSUMER_SOURCE_DIR}" -B "${WORK_DIR}/cmake-build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
if(MAKE_PROGRAM)
  list(APPEND configure_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
if(BUILD_TYPE)
  list(APPEND configure_args "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}")
endif()
if(TOOLCHAIN_FILE)
  list(APPEND configure_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
endif()
run_checked("configure the consumer with find_package(Corvina)" "${CMAKE_COMMAND}" ${configure_args})
run_checked("build the consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/cmake-build")
# Internal headers stay in the source tree.
file(GLOB_RECURSE installed_headers RELATIVE "${prefix}/${INCLUDEDIR}" "${prefix}/${INCLUDEDIR}/*.h")
foreach(header IN LISTS installed_headers)
  if(NOT header MATCHES "^corvina/")
    message(FATAL_ERROR "header installed outside include/corvina/: ${header}")
  endif()
endforeach()
foreach(exe IN ITEMS consumer_exported_shared consumer_exported_static consumer_class_api consumer_utility)
  run_checked("run ${exe}" ${EMULATOR} "${WORK_DIR}/cmake-build/${exe}")
endforeach()

# Through pkg-config alone, as a hand-written makefile would use it. Only the
# installed .pc files are visible, so they must not depend on other .pc
# files. corvina.pc serves the shared library's callers, without OpenCV;
# corvina-static.pc the static library with the class API and the utilities.
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}/pkgconfig-build")
function(build_with_pkg_config package source exe)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_LIBDIR=${libdir}/pkgconfig" "PKG_CONFIG_PATH="
                          "${PKG_CONFIG}" --cflags --libs ${package}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE pc_flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs ${package} failed:\n${err}")
  endif()
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  set(path "${WORK_DIR}/pkgconfig-build/${exe}")
  run_checked("build ${exe} with pkg-config" "${CXX_COMPILER}" -std=c++17 ${ARGN} "${CONSUMER_SOURCE_DIR}/${source}"
              ${pc_flags} "-Wl,-rpath,${libdir}" -o "${path}")
  run_checked("run ${exe}" ${EMULATOR} "${path}")
endfunction()
build_with_pkg_config(corvina exported_operations.cpp consumer_exported_pkgconfig -DCONSUMER_WITHOUT_OPENCV)
build_with_pkg_config(corvina-static class_api.cpp consumer_class_api_pkgconfig)
