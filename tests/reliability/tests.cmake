# Reliability tests (tests/reliability/): bad input through the exported
# operations, independent handles on several threads, a soak run, and the
# replay of fuzzer inputs. scripts/run-reliability.sh runs them under the
# sanitizers and valgrind; see docs/reliability.md.
set(CORVINA_RELIABILITY_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(corvina_reliability_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE corvina_static corvina_test_support GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE corvina_build_flags)
endfunction()

corvina_reliability_test(reliability_bad_input "${CORVINA_RELIABILITY_DIR}/bad_input.cpp")
gtest_discover_tests(reliability_bad_input DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS "exported")

find_package(Threads REQUIRED)
add_library(corvina_reliability_support STATIC "${CORVINA_RELIABILITY_DIR}/tracking_sequence.cpp")
target_include_directories(corvina_reliability_support PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(corvina_reliability_support PUBLIC corvina_test_support)
target_link_libraries(corvina_reliability_support PRIVATE corvina_build_flags)

corvina_reliability_test(reliability_independent_handles "${CORVINA_RELIABILITY_DIR}/independent_handles.cpp")
target_link_libraries(reliability_independent_handles PRIVATE corvina_reliability_support Threads::Threads)
gtest_discover_tests(reliability_independent_handles DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS "reliability")

# The soak run is left out of the ordinary suite: only `ctest -C soak` (or
# `-L soak` with `-C soak`) runs it, natively, from scripts/run-reliability.sh.
corvina_reliability_test(reliability_soak "${CORVINA_RELIABILITY_DIR}/soak.cpp")
target_link_libraries(reliability_soak PRIVATE corvina_reliability_support)
add_test(NAME reliability_soak COMMAND reliability_soak CONFIGURATIONS soak)
set_tests_properties(reliability_soak PROPERTIES LABELS "soak" TIMEOUT 600)

# Every fuzz target's seed corpus and recorded crash reproducers
# (reliability/crashes/<target>/), replayed through the target's own entry
# function by the ordinary compiler: the fixed faults stay fixed.
foreach(fuzz_target exported_operations_fuzzer region_extraction_fuzzer pattern_matcher_fuzzer)
  set(replay reliability_replay_${fuzz_target})
  add_executable(${replay} "${PROJECT_SOURCE_DIR}/fuzz/${fuzz_target}.cpp"
                 "${CORVINA_RELIABILITY_DIR}/replay_fuzz_inputs.cpp")
  target_include_directories(${replay} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${replay} PRIVATE corvina_static)
  target_link_libraries(${replay} PRIVATE corvina_build_flags)
  add_test(NAME ${replay}
           COMMAND ${replay} "${PROJECT_SOURCE_DIR}/fuzz/corpus/${fuzz_target}"
                   "${CORVINA_RELIABILITY_DIR}/crashes/${fuzz_target}")
  set_tests_properties(${replay} PROPERTIES LABELS "reliability")
endforeach()
