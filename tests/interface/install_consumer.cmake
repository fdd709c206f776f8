# Installs the libraries into a scratch prefix, then builds and runs a small
# application against that installation twice: through find_package(Corvina)
# (shared and static library) and through pkg-config. Then the same against
# the Debian packages, unpacked into a scratch root. In a cross build the
# application is built with the same toolchain and run under its emulator.
include(GNUInstallDirs)
find_program(CORVINA_PKG_CONFIG NAMES pkg-config pkgconf)
# readelf of the target: CMAKE_READELF in a cross build.
if(CMAKE_READELF)
  set(CORVINA_READELF "${CMAKE_READELF}")
else()
  find_program(CORVINA_READELF NAMES readelf)
endif()

# The settings reach the script through a file, since the emulator is a list.
set(CORVINA_INSTALL_TEST_DIR "${CMAKE_CURRENT_BINARY_DIR}/install_consumer")
file(CONFIGURE OUTPUT "${CORVINA_INSTALL_TEST_DIR}/settings.cmake" CONTENT [[
set(PROJECT_BUILD_DIR "@PROJECT_BINARY_DIR@")
set(CONSUMER_SOURCE_DIR "@CMAKE_CURRENT_LIST_DIR@/install_consumer")
set(WORK_DIR "@CORVINA_INSTALL_TEST_DIR@")
set(GENERATOR "@CMAKE_GENERATOR@")
set(MAKE_PROGRAM "@CMAKE_MAKE_PROGRAM@")
set(BUILD_TYPE "@CMAKE_BUILD_TYPE@")
set(CXX_COMPILER "@CMAKE_CXX_COMPILER@")
set(TOOLCHAIN_FILE "@CMAKE_TOOLCHAIN_FILE@")
set(EMULATOR "@CMAKE_CROSSCOMPILING_EMULATOR@")
set(LIBDIR "@CMAKE_INSTALL_LIBDIR@")
set(INCLUDEDIR "@CMAKE_INSTALL_INCLUDEDIR@")
set(PKG_CONFIG "@CORVINA_PKG_CONFIG@")
set(VERSION "@PROJECT_VERSION@")
set(SOVERSION "@PROJECT_VERSION_MAJOR@")
set(CPACK_COMMAND "@CMAKE_CPACK_COMMAND@")
set(SYSTEM_PROCESSOR "@CMAKE_SYSTEM_PROCESSOR@")
set(READELF "@CORVINA_READELF@")
]] @ONLY)

add_test(NAME install_consumer
         COMMAND "${CMAKE_COMMAND}" -DSETTINGS=${CORVINA_INSTALL_TEST_DIR}/settings.cmake
                 -P "${CMAKE_CURRENT_LIST_DIR}/install_consumer/run.cmake")
set_tests_properties(install_consumer PROPERTIES LABELS "install" TIMEOUT 600)
