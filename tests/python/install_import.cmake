# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DSITE_DIR=<relative> -DPYTHON=<interpreter>
#       -DREADELF=<readelf> -DNM=<nm> -P install_import.cmake
# Installs the Python component into a scratch prefix and imports the module
# from there with nothing but that directory on the path: the module needs no
# RPATH and no shared library of ours, and exports only its entry point.
cmake_minimum_required(VERSION 3.16)

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
run_checked("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component python --prefix "${PREFIX}")
file(GLOB modules "${PREFIX}/${SITE_DIR}/corvina.*.so")
list(LENGTH modules count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one module in ${PREFIX}/${SITE_DIR}, found: ${modules}")
endif()
# The module and its package's licence and changelog.
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(FILTER installed EXCLUDE REGEX "^share/doc/python3-corvina/(copyright|changelog\\.Debian\\.gz)$")
if(NOT installed MATCHES "^${SITE_DIR}/corvina\\.[^/;]*\\.so$")
  message(FATAL_ERROR "the python component installs more than the module: ${installed}")
endif()

run_checked("readelf -d" "${READELF}" -d "${modules}")
if(output MATCHES "RPATH|RUNPATH")
  message(FATAL_ERROR "the installed module has a run path:\n${output}")
endif()
if(output MATCHES "libcorvina")
  message(FATAL_ERROR "the installed module needs our shared library:\n${output}")
endif()
run_checked("nm -D" "${NM}" -D --defined-only "${modules}")
string(REGEX REPLACE "[^\n]* ([^ \n]+)\n" "\\1;" symbols "${output}")
if(NOT symbols STREQUAL "PyInit_corvina;")
  message(FATAL_ERROR "the module exports more than PyInit_corvina:\n${output}")
endif()

# A clean environment: no PYTHONPATH but the prefix's, no LD_LIBRARY_PATH.
# (The code holds no semicolon, which would split the argument.)
set(check [=[
import os
import numpy as np
import corvina
assert corvina.__file__.startswith(os.environ["PYTHONPATH"] + "/"), corvina.__file__
frame = (np.arange(4096, dtype=np.uint32).reshape(64, 64) * 2654435761 >> 24).astype(np.uint8)
matcher = corvina.Matcher()
matcher.set_template(frame, (20, 20, 16, 16))
best = matcher.process(frame, (30, 27, 16, 16))[0]
assert (best.cx, best.cy) == (28, 28), best
print(corvina.__file__)
]=])
run_checked("import corvina" "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH "PYTHONPATH=${PREFIX}/${SITE_DIR}"
            "${PYTHON}" -c "${check}")
message(STATUS "imported ${output}")
