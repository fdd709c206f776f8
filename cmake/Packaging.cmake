# Debian packages of the two install components, built with
#   cpack --config <build>/CPackConfig.cmake
# (scripts/build-packages.sh builds both architectures):
#
#   libcorvina1     runtime: the shared library and its SONAME link, depending
#                   on the OpenCV core and imgproc runtime packages it links
#   libcorvina-dev  development: headers, static library, development link,
#                   CMake package and pkg-config file
#
# The packages install under /usr, with the library directory of this build
# (lib/<multiarch>), and are made for the architecture being built for, which
# in a cross build is not the machine's own.

# The Debian package that ships the runtime of an imported OpenCV library:
# Debian names library packages after their SONAME (libopencv_core.so.406
# is in libopencv-core406).
function(corvina_runtime_package_of target out)
  get_target_property(location ${target} IMPORTED_LOCATION)
  if(NOT location)
    get_target_property(location ${target} IMPORTED_LOCATION_RELEASE)
  endif()
  # The development link points at the SONAME link.
  set(soname "")
  if(location AND IS_SYMLINK "${location}")
    file(READ_SYMLINK "${location}" soname)
    get_filename_component(soname "${soname}" NAME)
  elseif(location)
    get_filename_component(soname "${location}" NAME)
  endif()
  if(NOT soname MATCHES "^lib(.+)\\.so\\.([0-9]+)$")
    message(FATAL_ERROR "cannot tell the Debian package of ${target} from '${location}'")
  endif()
  string(REPLACE "_" "-" name "${CMAKE_MATCH_1}")
  set(${out} "lib${name}${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# Debian's name for the architecture being built for.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CORVINA_DEB_ARCH arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(CORVINA_DEB_ARCH amd64)
else()
  set(CORVINA_DEB_ARCH "${CMAKE_SYSTEM_PROCESSOR}")
endif()

corvina_runtime_package_of(opencv_core CORVINA_DEB_OPENCV_CORE)
corvina_runtime_package_of(opencv_imgproc CORVINA_DEB_OPENCV_IMGPROC)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvina)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Corvina developers <corvina@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${CORVINA_DEB_ARCH}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libcorvina${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The synopsis of both is the project's description.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "The shared library, libcorvina.so.1, whose four exported matcher
operations a tracking application loads and calls frame by frame.")
# The C and C++ runtimes are on every Debian system; OpenCV's modules are not.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
    "${CORVINA_DEB_OPENCV_CORE}, ${CORVINA_DEB_OPENCV_IMGPROC}, libc6, libstdc++6, libgcc-s1")
# The shlibs file and the ldconfig trigger of a library package.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "libcorvina-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Development files: headers, static library, CMake package
(find_package(Corvina)) and pkg-config file (corvina.pc).")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libcorvina${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}), libopencv-core-dev, libopencv-imgproc-dev")

include(CPack)
