# Run by cpack after the packages are made (CPACK_POST_BUILD_SCRIPTS): adds
# each package's Multi-Arch field (CORVINA_DEB_MULTIARCH_<package>, from the
# generated <build>/debian/package-depends.cmake) to its control file and
# builds the package again from the same files, owned by root as before.
find_program(CORVINA_DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${CORVINA_DPKG_DEB}" -f "${deb}" Package OUTPUT_VARIABLE package
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(multiarch "${CORVINA_DEB_MULTIARCH_${package}}")
  if(NOT multiarch OR multiarch STREQUAL "no")
    continue()
  endif()
  set(tree "${CORVINA_DEB_BUILD_DIR}/multiarch/${package}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${CORVINA_DEB_BUILD_DIR}/multiarch")
  execute_process(COMMAND "${CORVINA_DPKG_DEB}" -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  # CPack ends the control file with an empty line, which would start a
  # second entry.
  string(STRIP "${control}" control)
  if(NOT control MATCHES "\nMulti-Arch: ")
    file(WRITE "${tree}/DEBIAN/control" "${control}\nMulti-Arch: ${multiarch}\n")
  endif()
  execute_process(COMMAND "${CORVINA_DPKG_DEB}" --root-owner-group -b "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
  message(STATUS "${package}: Multi-Arch: ${multiarch}")
endforeach()
