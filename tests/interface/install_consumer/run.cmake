# cmake -DSETTINGS=<settings.cmake> -P run.cmake
# Installs the build into a scratch prefix, checks the layout, and builds and
# runs one consumer of each kind (exported operations, class API, utility)
# through the CMake package and through pkg-config. Then builds the Debian
# packages, checks their fields and contents, unpacks them into a scratch
# root as dpkg would install them and does the same against that root,
# finding the package by its lower-case name, find_package(corvina).
include("${SETTINGS}")

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

# Standard output of a command that must succeed, stripped.
function(output_of var what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

# The shared library under its full version, reached through the SONAME link
# that the loader uses and the development link that the linker uses.
function(expect_link libdir link target)
  if(NOT IS_SYMLINK "${libdir}/${link}")
    message(FATAL_ERROR "${libdir}/${link} is not a symbolic link")
  endif()
  file(READ_SYMLINK "${libdir}/${link}" points_to)
  if(NOT points_to STREQUAL target)
    message(FATAL_ERROR "${link} points to ${points_to}, not ${target}")
  endif()
endfunction()

function(expect_installation prefix)
  set(libdir "${prefix}/${LIBDIR}")
  expect_link("${libdir}" libcorvina.so libcorvina.so.${SOVERSION})
  expect_link("${libdir}" libcorvina.so.${SOVERSION} libcorvina.so.${VERSION})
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
      message(FATAL_ERROR "installation under ${prefix} lacks the file ${file}")
    endif()
  endforeach()
  # Internal headers stay in the source tree.
  file(GLOB_RECURSE installed_headers RELATIVE "${prefix}/${INCLUDEDIR}" "${prefix}/${INCLUDEDIR}/*.h")
  foreach(header IN LISTS installed_headers)
    if(NOT header MATCHES "^corvina/")
      message(FATAL_ERROR "header installed outside include/corvina/: ${header}")
    endif()
  endforeach()
endfunction()

# Builds `source` with the flags pkg-config gives for `package` and the extra
# flags after `exe`, and runs it; libdir, pc_build and tag come from the
# caller, build_and_run_consumers.
function(build_with_pkg_config package source exe)
  output_of(pc_flags "${tag}: pkg-config --cflags --libs ${package}" "${CMAKE_COMMAND}" -E env
            "PKG_CONFIG_LIBDIR=${libdir}/pkgconfig" "PKG_CONFIG_PATH=" "${PKG_CONFIG}" --cflags --libs ${package})
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  set(path "${pc_build}/${exe}")
  run_checked("${tag}: build ${exe} with pkg-config" "${CXX_COMPILER}" -std=c++17 ${ARGN}
              "${CONSUMER_SOURCE_DIR}/${source}" ${pc_flags} "-Wl,-rpath,${libdir}" -o "${path}")
  run_checked("${tag}: run ${exe}" ${EMULATOR} "${path}")
endfunction()

# Builds and runs the consumers against the installation under `prefix`,
# through the CMake package and through pkg-config; `tag` names the run.
# `package_name` is the name given to find_package: Corvina, or corvina in
# lower case.
function(build_and_run_consumers prefix tag package_name)
  set(libdir "${prefix}/${LIBDIR}")
  set(build "${WORK_DIR}/${tag}-cmake-build")
  set(pc_build "${WORK_DIR}/${tag}-pkgconfig-build")
  file(REMOVE_RECURSE "${build}" "${pc_build}")

  # Every installed header in one translation unit, built into the class-API
  # consumer: the installed headers must compile together.
  file(GLOB_RECURSE installed_headers RELATIVE "${prefix}/${INCLUDEDIR}" "${prefix}/${INCLUDEDIR}/corvina/*.h")
  if(NOT installed_headers)
    message(FATAL_ERROR "installation holds no headers in ${INCLUDEDIR}/corvina")
  endif()
  set(all_headers_source "${WORK_DIR}/${tag}-all-installed-headers.cpp")
  set(all_headers_text "// Generated: every installed Corvina header.\n")
  foreach(header IN LISTS installed_headers)
    string(APPEND all_headers_text "#include <${header}>\n")
  endforeach()
  file(WRITE "${all_headers_source}" "${all_headers_text}")

  # Through the CMake package, with the same compiler and toolchain.
  set(configure_args -S "${CONSUMER_SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
      "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
      "-DALL_HEADERS_SOURCE=${all_headers_source}" "-DCORVINA_PACKAGE_NAME=${package_name}")
  if(MAKE_PROGRAM)
    list(APPEND configure_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  if(BUILD_TYPE)
    list(APPEND configure_args "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}")
  endif()
  if(TOOLCHAIN_FILE)
    list(APPEND configure_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
  endif()
  run_checked("${tag}: configure the consumer with find_package(${package_name})" "${CMAKE_COMMAND}" ${configure_args})
  run_checked("${tag}: build the consumer" "${CMAKE_COMMAND}" --build "${build}")
  foreach(exe IN ITEMS consumer_exported_shared consumer_exported_static consumer_class_api consumer_utility)
    run_checked("${tag}: run ${exe}" ${EMULATOR} "${build}/${exe}")
  endforeach()

  # Through pkg-config alone, as a hand-written makefile would use it. Only
  # the installed .pc files are visible, so they must not depend on other .pc
  # files. corvina.pc serves the shared library's callers, without OpenCV;
  # corvina-static.pc the static library with the class API and the utilities.
  if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config not found")
  endif()
  file(MAKE_DIRECTORY "${pc_build}")
  build_with_pkg_config(corvina exported_operations.cpp consumer_exported_pkgconfig -DCONSUMER_WITHOUT_OPENCV)
  build_with_pkg_config(corvina-static class_api.cpp consumer_class_api_pkgconfig)
endfunction()

# 1. cmake --install into a scratch prefix.
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${prefix}")
run_checked("cmake --install" "${CMAKE_COMMAND}" --install "${PROJECT_BUILD_DIR}" --prefix "${prefix}")
expect_installation("${prefix}")
build_and_run_consumers("${prefix}" prefix Corvina)

# 2. The Debian packages, made for the architecture the build is for
# (Debian's names for it).
set(deb_arch_of_aarch64 arm64)
set(deb_arch_of_x86_64 amd64)
set(DEB_ARCH "${deb_arch_of_${SYSTEM_PROCESSOR}}")
if(NOT DEB_ARCH)
  message(FATAL_ERROR "no Debian architecture known for ${SYSTEM_PROCESSOR}")
endif()
set(packages "${WORK_DIR}/packages")
set(root "${WORK_DIR}/root")
file(REMOVE_RECURSE "${packages}" "${root}")
run_checked("cpack" "${CPACK_COMMAND}" --config "${PROJECT_BUILD_DIR}/CPackConfig.cmake" -B "${packages}")
# Debian versions are the project's with a packaging revision: VERSION-N.
function(find_deb var name)
  file(GLOB debs "${packages}/${name}_${VERSION}-*_${DEB_ARCH}.deb")
  list(LENGTH debs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages ${name}_${VERSION}-*_${DEB_ARCH}.deb: ${debs}")
  endif()
  set(${var} "${debs}" PARENT_SCOPE)
endfunction()
find_deb(runtime_deb "libcorvina${SOVERSION}")
find_deb(dev_deb libcorvina-dev)
set(all_debs "${runtime_deb}" "${dev_deb}")
# The tools package, when the build has the tools, and the Python module's,
# when it has the module.
if(EXISTS "${prefix}/bin/corvina-track")
  find_deb(tools_deb corvina-tools)
  list(APPEND all_debs "${tools_deb}")
endif()
file(GLOB python_module "${prefix}/lib/python3/dist-packages/corvina*.so")
if(python_module)
  find_deb(python_deb python3-corvina)
  list(APPEND all_debs "${python_deb}")
endif()
foreach(deb IN LISTS all_debs)
  output_of(arch "dpkg-deb -f Architecture" dpkg-deb -f "${deb}" Architecture)
  if(NOT arch STREQUAL DEB_ARCH)
    message(FATAL_ERROR "${deb} is for ${arch}, not ${DEB_ARCH}")
  endif()
  # Each package carries its licence and changelog where Debian looks.
  output_of(name "dpkg-deb -f Package" dpkg-deb -f "${deb}" Package)
  output_of(files "dpkg-deb -c" dpkg-deb -c "${deb}")
  foreach(doc IN ITEMS copyright changelog.Debian.gz)
    if(NOT files MATCHES "\\./usr/share/doc/${name}/${doc}(\n|$)")
      message(FATAL_ERROR "${deb} holds no /usr/share/doc/${name}/${doc}:\n${files}")
    endif()
  endforeach()
endforeach()

# The runtime package depends on the OpenCV runtime packages that hold the
# libraries it links, which must be real packages of this architecture.
output_of(depends "dpkg-deb -f Depends" dpkg-deb -f "${runtime_deb}" Depends)
output_of(needed "readelf -d" "${READELF}" -d "${PROJECT_BUILD_DIR}/libcorvina.so.${VERSION}")
foreach(module IN ITEMS core imgproc)
  string(REGEX MATCH "libopencv_${module}\\.so\\.([0-9]+)" soname "${needed}")
  if(NOT soname)
    message(FATAL_ERROR "libcorvina.so links no libopencv_${module}:\n${needed}")
  endif()
  set(package "libopencv-${module}${CMAKE_MATCH_1}")
  if(NOT depends MATCHES "(^|, )${package}( \\(>= [^)]+\\))?(,|$)")
    message(FATAL_ERROR "${runtime_deb} does not depend on ${package}: ${depends}")
  endif()
  output_of(status "dpkg-query ${package}:${DEB_ARCH}" dpkg-query -W "-f=\${Status}" "${package}:${DEB_ARCH}")
  if(NOT status MATCHES "installed")
    message(FATAL_ERROR "${package}:${DEB_ARCH} is not an installed package: ${status}")
  endif()
endforeach()
# The versions the binaries need, as dpkg-shlibdeps finds them: the C
# library's at least.
if(NOT depends MATCHES "(^|, )libc6 \\(>= 2\\.[0-9]+\\)(,|$)")
  message(FATAL_ERROR "${runtime_deb} does not depend on a version of libc6: ${depends}")
endif()
output_of(dev_depends "dpkg-deb -f Depends" dpkg-deb -f "${dev_deb}" Depends)
if(NOT dev_depends MATCHES "libcorvina${SOVERSION} \\(= ${VERSION}-[0-9]+\\)")
  message(FATAL_ERROR "${dev_deb} does not depend on exactly this runtime package: ${dev_depends}")
endif()

# The runtime package holds the library and its SONAME link (and its
# documentation), nothing more; the development package everything else.
output_of(runtime_files "dpkg-deb -c" dpkg-deb -c "${runtime_deb}")
string(REGEX MATCHALL "[^ \n]+/${LIBDIR}/libcorvina[^ \n]*" runtime_entries "${runtime_files}")
set(expected "./usr/${LIBDIR}/libcorvina.so.${SOVERSION}" "./usr/${LIBDIR}/libcorvina.so.${VERSION}")
list(SORT runtime_entries)
if(NOT runtime_entries STREQUAL expected)
  message(FATAL_ERROR "${runtime_deb} holds ${runtime_entries}, not ${expected}:\n${runtime_files}")
endif()
run_checked("unpack ${runtime_deb}" dpkg-deb -x "${runtime_deb}" "${root}")
file(GLOB_RECURSE runtime_only LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
list(LENGTH runtime_only runtime_count)
if(NOT runtime_count EQUAL 4)
  message(FATAL_ERROR "the runtime package unpacks ${runtime_only}")
endif()
foreach(deb IN LISTS all_debs)
  if(NOT deb STREQUAL runtime_deb)
    run_checked("unpack ${deb}" dpkg-deb -x "${deb}" "${root}")
  endif()
endforeach()
expect_installation("${root}/usr")
# Between them the packages hold every file the installation does: an
# install rule outside both components would be missing here.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
file(GLOB_RECURSE packaged LIST_DIRECTORIES false RELATIVE "${root}/usr" "${root}/*")
list(SORT installed)
list(SORT packaged)
if(NOT installed STREQUAL packaged)
  message(FATAL_ERROR "the packages hold\n  ${packaged}\nbut the installation\n  ${installed}")
endif()
build_and_run_consumers("${root}/usr" packages corvina)
