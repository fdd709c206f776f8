# cmake -DSETTINGS=<settings.cmake> -P run.cmake
# Installs the build into a scratch prefix, checks the layout, and builds and
# runs the consumer through the CMake package and through pkg-config.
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
    "${LIBDIR}/cmake/Corvina/CorvinaConfig.cmake" "${LIBDIR}/cmake/Corvina/CorvinaConfigVersion.cmake"
    "${LIBDIR}/cmake/Corvina/FindOpenCVModules.cmake" "${LIBDIR}/pkgconfig/corvina.pc")
  if(NOT EXISTS "${prefix}/${file}" OR IS_SYMLINK "${prefix}/${file}")
    message(FATAL_ERROR "installation lacks the file ${file}")
  endif()
endforeach()

# Every installed header in one translation unit, built into each consumer:
# the installed headers must compile together.
file(GLOB installed_headers RELATIVE "${prefix}/${INCLUDEDIR}/corvina" "${prefix}/${INCLUDEDIR}/corvina/*.h")
if(NOT installed_headers)
  message(FATAL_ERROR "installation holds no headers in ${INCLUDEDIR}/corvina")
endif()
set(all_headers_source "${WORK_DIR}/all_installed_headers.cpp")
set(all_headers_text "// Generated: every installed Corvina header.\n")
foreach(header IN LISTS installed_headers)
  string(APPEND all_headers_text "#include \"${header}\"\n")
endforeach()
file(WRITE "${all_headers_source}" "${all_headers_text}")

# Through the CMake package, with the same compiler and toolchain.
set(configure_args -S "${CONSUMER_SOURCE_DIR}" -B "${WORK_DIR}/cmake-build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DALL_HEADERS_SOURCE=${all_headers_source}")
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
foreach(exe IN ITEMS consumer_shared consumer_static)
  run_checked("run ${exe}" ${EMULATOR} "${WORK_DIR}/cmake-build/${exe}")
endforeach()

# Through pkg-config alone, as a hand-written makefile would use it. Only the
# installed corvina.pc is visible, so it must not depend on other .pc files.
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_LIBDIR=${libdir}/pkgconfig" "PKG_CONFIG_PATH="
                        "${PKG_CONFIG}" --cflags --libs corvina
                RESULT_VARIABLE rc OUTPUT_VARIABLE pc_flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags --libs corvina failed:\n${err}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
file(MAKE_DIRECTORY "${WORK_DIR}/pkgconfig-build")
set(pc_exe "${WORK_DIR}/pkgconfig-build/consumer_pkgconfig")
run_checked("build the consumer with pkg-config" "${CXX_COMPILER}" -std=c++17 "${CONSUMER_SOURCE_DIR}/main.cpp"
            "${all_headers_source}" ${pc_flags} "-Wl,-rpath,${libdir}" -o "${pc_exe}")
run_checked("run consumer_pkgconfig" ${EMULATOR} "${pc_exe}")
