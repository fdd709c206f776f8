# corvina-track (tools/): unit tests of the tool's own code, its answers to
# bad input, and the default run against the known path in every pixel
# format. The tool's targets are defined later, in tools/; names resolve at
# generate time, and a test COMMAND naming the target runs under the cross
# build's emulator.
if(CORVINA_BUILD_TOOLS)
  add_executable(tracker_tool_unit
    "${CMAKE_CURRENT_LIST_DIR}/raw_frames_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/format_conversion_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/track_report_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/synthetic_sequence_test.cpp")
  target_link_libraries(tracker_tool_unit PRIVATE corvina_track_core GTest::gtest GTest::gtest_main)
  target_link_libraries(tracker_tool_unit PRIVATE corvina_build_flags)
  gtest_discover_tests(tracker_tool_unit DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "tool")

  # The bad-input table and the default run read and write pictures.
  if(CORVINA_HAVE_IMGCODECS)
  add_executable(tracker_tool_bad_input "${CMAKE_CURRENT_LIST_DIR}/bad_input_test.cpp")
  # Only for the CORVINA_HAVE_* definitions: the test runs the tool itself.
  target_link_libraries(tracker_tool_bad_input PRIVATE corvina_track_core GTest::gtest GTest::gtest_main)
  target_link_libraries(tracker_tool_bad_input PRIVATE corvina_build_flags)
  # A cross build runs the tool under the same emulator as the tests; the
  # emulator's words travel separated by '|'.
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" tracker_emulator)
  target_compile_definitions(tracker_tool_bad_input PRIVATE
    "CORVINA_TRACK_EXE=\"$<TARGET_FILE:corvina-track>\""
    "CORVINA_TRACK_EMULATOR=\"${tracker_emulator}\"")
  add_dependencies(tracker_tool_bad_input corvina-track)
  gtest_discover_tests(tracker_tool_bad_input DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "tool")

  # The default run: the generated sequence, its centre within 1 px of the
  # known path on every frame.
  set(tracker_run_dir "${CMAKE_CURRENT_BINARY_DIR}/tracker-runs")
  file(MAKE_DIRECTORY "${tracker_run_dir}")
  add_test(NAME tracker_default_accuracy
           COMMAND corvina-track --check-accuracy 1.0 --csv default.csv
           WORKING_DIRECTORY "${tracker_run_dir}")
  foreach(format y8 nv12 rgb24)
    add_test(NAME tracker_default_accuracy_${format}
             COMMAND corvina-track --format ${format} --check-accuracy 1.0 --csv ${format}.csv
                     --overview overview-${format}.png
             WORKING_DIRECTORY "${tracker_run_dir}")
  endforeach()
  set_tests_properties(tracker_default_accuracy tracker_default_accuracy_y8 tracker_default_accuracy_nv12
                       tracker_default_accuracy_rgb24 PROPERTIES LABELS "tool")
  endif()
endif()
