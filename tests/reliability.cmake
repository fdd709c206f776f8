# Reliability tests (tests/reliability/): bad input through the exported
# operations, independent handles on several threads, a soak run, and the
# replay of fuzzer inputs. scripts/run-reliability.sh runs them under the
# sanitizers and valgrind; see docs/reliability.md.
set(CORVINA_RELIABILITY_DIR "${CMAKE_CURRENT_SOURCE_DIR}/reliability")

function(corvina_reliability_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE corvina_static corvina_test_support GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${CORVINA_COMPILE_OPTIONS})
endfunction()

corvina_reliability_test(reliability_bad_input "${CORVINA_RELIABILITY_DIR}/bad_input.cpp")
gtest_discover_tests(reliability_bad_input DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS "reliability;exported")
