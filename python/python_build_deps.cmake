# Whether the Python module can be built here, in CORVINA_PYTHON_AVAILABLE:
# Debian's pybind11 (pybind11-dev) for Debian's interpreter and its headers
# (python3-dev), in a native build without sanitizers (an instrumented
# module would need the sanitizer runtime loaded before the interpreter).
#
# Debian's pybind11 and numpy serve /usr/bin/python3 only, so that is the
# interpreter looked for unless Python3_EXECUTABLE names another; a python3
# earlier on PATH (pyenv's, a virtual environment's) is not used.
set(CORVINA_PYTHON_AVAILABLE OFF)
if(NOT CMAKE_CROSSCOMPILING AND CORVINA_SANITIZE STREQUAL "" AND NOT CORVINA_BUILD_FUZZERS)
  if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Interpreter the Python module is built for")
  endif()
  find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
  if(Python3_FOUND)
    # Found after Python3, pybind11 builds for that interpreter.
    find_package(pybind11 CONFIG QUIET)
  endif()
  if(Python3_FOUND AND pybind11_FOUND)
    set(CORVINA_PYTHON_AVAILABLE ON)
  endif()
endif()
