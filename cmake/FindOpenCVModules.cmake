# Provides the imported targets opencv_core, opencv_imgproc and, when present,
# opencv_imgcodecs.
#
# A full OpenCV installation ships OpenCVConfig.cmake and is used as it is.
# Debian's per-module packages ship only headers and libraries, so without a
# package configuration the headers and libraries are looked up directly.
#
# corvina_find_opencv(REQUIRED <modules...> OPTIONAL <modules...>)
# sets CORVINA_HAVE_<MODULE> for every module that was found.

function(corvina_find_opencv)
  cmake_parse_arguments(ARG "" "" "REQUIRED;OPTIONAL" ${ARGN})
  set(all_modules ${ARG_REQUIRED} ${ARG_OPTIONAL})

  find_package(OpenCV 4 QUIET CONFIG COMPONENTS ${ARG_REQUIRED} OPTIONAL_COMPONENTS ${ARG_OPTIONAL})
  if(OpenCV_FOUND)
    message(STATUS "OpenCV ${OpenCV_VERSION} from its package configuration")
    foreach(m IN LISTS all_modules)
      string(TOUPPER "${m}" M)
      if(TARGET opencv_${m})
        set(CORVINA_HAVE_${M} ON PARENT_SCOPE)
      else()
        set(CORVINA_HAVE_${M} OFF PARENT_SCOPE)
      endif()
    endforeach()
    return()
  endif()

  find_path(CORVINA_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
  if(NOT CORVINA_OPENCV_INCLUDE_DIR)
    message(FATAL_ERROR "OpenCV 4 headers not found: install libopencv-core-dev and libopencv-imgproc-dev "
                        "(scripts/install-deps.sh) or point CMAKE_PREFIX_PATH at an OpenCV installation")
  endif()
  message(STATUS "OpenCV headers in ${CORVINA_OPENCV_INCLUDE_DIR} (no package configuration)")

  foreach(m IN LISTS all_modules)
    string(TOUPPER "${m}" M)
    find_library(CORVINA_OPENCV_${M}_LIBRARY opencv_${m})
    list(FIND ARG_REQUIRED "${m}" is_required)
    if(NOT CORVINA_OPENCV_${M}_LIBRARY OR NOT EXISTS "${CORVINA_OPENCV_INCLUDE_DIR}/opencv2/${m}.hpp")
      if(is_required GREATER -1)
        message(FATAL_ERROR "OpenCV module ${m} not found (Debian package libopencv-${m}-dev)")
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
    message(STATUS "  opencv_${m}: ${CORVINA_OPENCV_${M}_LIBRARY}")
    set(CORVINA_HAVE_${M} ON PARENT_SCOPE)
  endforeach()
endfunction()
