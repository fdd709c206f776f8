# Read by cpack (CPACK_PROJECT_CONFIG_FILE, through the generated
# <build>/debian/package-depends.cmake): the Depends of each package with
# binaries are what dpkg-shlibdeps finds for them, the real minimum versions
# of libc6, libstdc++6, OpenCV and the rest, followed by the package's own
# (CORVINA_DEB_<COMPONENT>_DEPENDS, already in CPACK_DEBIAN_<COMPONENT>_PACKAGE_DEPENDS).
#
# libcorvina.so.1 is not installed while its own packages are made: its shlibs
# line goes into the scan's shlibs.local, with the lines the arm64 overlay
# keeps for its codec libraries in a cross build, and the build directory
# (and the overlay's library directories) are searched as private ones.

# Each package's description starts with its own synopsis
# (CPACK_DEBIAN_<COMPONENT>_DESCRIPTION); CPack would put the project's
# summary in front of it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")

find_program(CORVINA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT CORVINA_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps not found (Debian package dpkg-dev): it computes the packages' dependencies")
endif()

# The scan runs in a folder of its own with the debian/ files it expects.
set(scan_dir "${CORVINA_DEB_BUILD_DIR}/shlibdeps")
file(REMOVE_RECURSE "${scan_dir}")
file(MAKE_DIRECTORY "${scan_dir}/debian")
file(WRITE "${scan_dir}/debian/control" "")
set(shlibs_local "${CORVINA_DEB_SHLIBS}\n")
if(CORVINA_DEB_EXTRA_SHLIBS)
  file(READ "${CORVINA_DEB_EXTRA_SHLIBS}" extra)
  string(APPEND shlibs_local "${extra}")
endif()
file(WRITE "${scan_dir}/debian/shlibs.local" "${shlibs_local}")
set(private_options "")
foreach(dir IN LISTS CORVINA_DEB_PRIVATE_DIRS)
  list(APPEND private_options "-l${dir}")
endforeach()

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" C)
  if(NOT CORVINA_DEB_${C}_BINARIES)
    continue()
  endif()
  # DEB_HOST_ARCH makes dpkg-shlibdeps read the binaries with the target's
  # objdump and look in the target's multiarch directories.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "DEB_HOST_ARCH=${CORVINA_DEB_ARCH}" "${CORVINA_DPKG_SHLIBDEPS}"
            ${private_options} -O ${CORVINA_DEB_${C}_BINARIES}
    WORKING_DIRECTORY "${scan_dir}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT output MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${CORVINA_DEB_${C}_BINARIES} (${result}):\n"
                        "${output}\n${errors}")
  endif()
  set(found "${CMAKE_MATCH_1}")
  if(CPACK_DEBIAN_${C}_PACKAGE_DEPENDS)
    string(APPEND found ", ${CPACK_DEBIAN_${C}_PACKAGE_DEPENDS}")
  endif()
  set(CPACK_DEBIAN_${C}_PACKAGE_DEPENDS "${found}")
  message(STATUS "${CPACK_DEBIAN_${C}_PACKAGE_NAME} depends on ${found}")
endforeach()
