# Sanitizer and fuzzing builds of the whole tree.
#
#   -DCORVINA_SANITIZE=address   AddressSanitizer with UndefinedBehaviorSanitizer
#                                (float-to-int conversions out of range included)
#   -DCORVINA_SANITIZE=thread    ThreadSanitizer
#   -DCORVINA_BUILD_FUZZERS=ON   libFuzzer targets of fuzz/ (clang only); every
#                                object is then built with fuzzer coverage and
#                                AddressSanitizer with UndefinedBehaviorSanitizer
#
# The flags go to every target defined after this file is included, so the
# library, the tests and the tools are instrumented alike.
set(CORVINA_SANITIZE "" CACHE STRING "Sanitizer for every target: address, thread or empty")
set_property(CACHE CORVINA_SANITIZE PROPERTY STRINGS "" address thread)
option(CORVINA_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)

# float-cast-overflow is named on its own: GCC leaves it out of "undefined".
set(CORVINA_ASAN_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                       -fno-sanitize-recover=undefined,float-cast-overflow)

if(CORVINA_SANITIZE STREQUAL "address")
  add_compile_options(${CORVINA_ASAN_FLAGS})
  add_link_options(-fsanitize=address,undefined)
elseif(CORVINA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT CORVINA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CORVINA_SANITIZE must be address, thread or empty, not '${CORVINA_SANITIZE}'")
endif()

if(CORVINA_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVINA_BUILD_FUZZERS needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  if(NOT CORVINA_SANITIZE STREQUAL "address")
    add_compile_options(${CORVINA_ASAN_FLAGS})
    add_link_options(-fsanitize=address,undefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # The library targets that the fuzz targets link are defined later; CMake
  # resolves them when it generates the build.
  add_subdirectory("${CMAKE_CURRENT_SOURCE_DIR}/fuzz" "${CMAKE_CURRENT_BINARY_DIR}/fuzz")
endif()
