# Provides the imported targets opencv_core, opencv_imgproc and, when present,
# opencv_imgcodecs.
#
# A full OpenCV installation ships OpenCVConfig.cmake and is used as it is.
# Debian's per-module packages ship only headers and libraries, so without a
# package configuration the headers and libraries are looked up directly.
#
# corvina_find_opencv([QUIET] REQUIRED <modules...> OPTIONAL <modules...>)
# sets CORVINA_HAVE_<MODULE> for every module that was found and reports the
# instruction set that OpenCV's universal intrinsics map to. QUIET, for the
# installed package configuration, does neither report.
#
# In a cross build the lookup follows the toolchain file: CMAKE_LIBRARY_ARCHITECTURE
# selects Debian's multiarch directories of the target (/usr/lib/aarch64-linux-gnu)
# and CMAKE_FIND_ROOT_PATH the target's root.

include(CheckCXXSourceCompiles)

# Reports which instruction set cv::v_uint8x16 and friends compile to for
# the target, as the compiler decides it with OpenCV's own headers.
function(corvina_report_opencv_simd include_dirs)
  set(CMAKE_REQUIRED_INCLUDES ${include_dirs})
  set(CMAKE_REQUIRED_QUIET ON)
  set(simd none)
  foreach(isa IN ITEMS NEON SSE2)
    check_cxx_source_compiles("
      #include <opencv2/core/hal/intrin.hpp>
      #if !CV_SIMD128 || !CV_${isa}
      #error not ${isa}
      #endif
      int main() { return 0; }" CORVINA_OPENCV_SIMD_${isa})
    if(CORVINA_OPENCV_SIMD_${isa})
      set(simd ${isa})
      break()
    endif()
  endforeach()
  message(STATUS "OpenCV universal intrinsics on ${CMAKE_SYSTEM_PROCESSOR} map to: ${simd}")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$" AND NOT simd STREQUAL "NEON")
    message(WARNING "OpenCV's universal intrinsics do not map to NEON on ${CMAKE_SYSTEM_PROCESSOR}: "
                    "the vector paths fall back to their scalar references")
  endif()
endfunction()

function(corvina_find_opencv)
  cmake_parse_arguments(ARG "QUIET" "" "REQUIRED;OPTIONAL" ${ARGN})
  set(all_modules ${ARG_REQUIRED} ${ARG_OPTIONAL})

  find_package(OpenCV 4 QUIET CONFIG COMPONENTS ${ARG_REQUIRED} OPTIONAL_COMPONENTS ${ARG_OPTIONAL})
  if(OpenCV_FOUND)
    if(NOT ARG_QUIET)
      message(STATUS "OpenCV ${OpenCV_VERSION} from its package configuration")
    endif()
    foreach(m IN LISTS all_modules)
      string(TOUPPER "${m}" M)
      if(TARGET opencv_${m})
        set(CORVINA_HAVE_${M} ON PARENT_SCOPE)
      else()
        set(CORVINA_HAVE_${M} OFF PARENT_SCOPE)
      endif()
    endforeach()
    if(NOT ARG_QUIET)
      corvina_report_opencv_simd("${OpenCV_INCLUDE_DIRS}")
    endif()
    return()
  endif()

  # A cross build needs the target architecture's packages, e.g.
  # libopencv-core-dev:arm64.
  set(install_hint "scripts/install-deps.sh")
  if(CMAKE_CROSSCOMPILING)
    set(install_hint "the ${CMAKE_LIBRARY_ARCHITECTURE} packages, scripts/install-cross-deps.sh")
  endif()

  find_path(CORVINA_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
  if(NOT CORVINA_OPENCV_INCLUDE_DIR)
    message(FATAL_ERROR "OpenCV 4 headers not found: install libopencv-core-dev and libopencv-imgproc-dev "
                        "(${install_hint}) or point CMAKE_PREFIX_PATH at an OpenCV installation")
  endif()
  if(NOT ARG_QUIET)
    message(STATUS "OpenCV headers in ${CORVINA_OPENCV_INCLUDE_DIR} (no package configuration)")
  endif()

  foreach(m IN LISTS all_modules)
    string(TOUPPER "${m}" M)
    find_library(CORVINA_OPENCV_${M}_LIBRARY opencv_${m})
    list(FIND ARG_REQUIRED "${m}" is_required)
    if(NOT CORVINA_OPENCV_${M}_LIBRARY OR NOT EXISTS "${CORVINA_OPENCV_INCLUDE_DIR}/opencv2/${m}.hpp")
      if(is_required GREATER -1)
        message(FATAL_ERROR "OpenCV module ${m} not found (Debian package libopencv-${m}-dev; ${install_hint})")
      endif()
      set(CORVINA_HAVE_${M} OFF PARENT_SCOPE)
      continue()
    endif()
    if(NOT TARGET opencv_${m})
      add_library(opencv_${m} UNKNOWN IMPORTED GLOBAL)
      set_target_properties(opencv_${m} PROPERTIES
        IMPORTED_LOCATION "${CORVINA_OPENCV_${M}_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${CORVINA_OPENCV_INCLUDE_DIR}")
      if(NOT m STREQUAL "core")
        set_property(TARGET opencv_${m} APPEND PROPERTY INTERFACE_LINK_LIBRARIES opencv_core)
      endif()
    endif()
    if(NOT ARG_QUIET)
      message(STATUS "  opencv_${m}: ${CORVINA_OPENCV_${M}_LIBRARY}")
    endif()
    set(CORVINA_HAVE_${M} ON PARENT_SCOPE)
  endforeach()
  if(NOT ARG_QUIET)
    corvina_report_opencv_simd("${CORVINA_OPENCV_INCLUDE_DIR}")
  endif()
endfunction()
