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
    "${CMAKE_CURRENT_LIST_DIR}/loss_rule_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/synthetic_sequence_test.cpp")
  target_link_libraries(tracker_tool_unit PRIVATE corvina_track_core GTest::gtest GTest::gtest_main)
  target_link_libraries(tracker_tool_unit PRIVATE corvina_build_flags)
  gtest_discover_tests(tracker_tool_unit DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "tool")

  # The bad-input table and the default run read and write pictures.
  if(CORVINA_HAVE_IMGCODECS)
  # Tests that run the tool itself, as a user would. A cross build runs it
  # under the same emulator as the tests; the emulator's words travel
  # separated by '|'.
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" tracker_emulator)
  add_library(tracker_run_tool STATIC "${CMAKE_CURRENT_LIST_DIR}/run_tool.cpp"
              "${CMAKE_CURRENT_LIST_DIR}/moving_target.cpp")
  target_include_directories(tracker_run_tool PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
  target_link_libraries(tracker_run_tool PUBLIC opencv_core opencv_imgproc PRIVATE corvina_build_flags)
  target_compile_definitions(tracker_run_tool PRIVATE
    "CORVINA_TRACK_EXE=\"$<TARGET_FILE:corvina-track>\""
    "CORVINA_TRACK_EMULATOR=\"${tracker_emulator}\"")
  add_dependencies(tracker_run_tool corvina-track)
  # The bad-input table, a folder of pictures, the loss rule in a run.
  set(tracker_run_tests bad_input image_directory track_loss)
  # A clip written with OpenCV's MJPEG encoder, read back by the tool.
  if(CORVINA_HAVE_VIDEOIO)
    list(APPEND tracker_run_tests video_input)
  endif()
  foreach(name IN LISTS tracker_run_tests)
    add_executable(tracker_tool_${name} "${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp")
    # corvina_track_core for the CORVINA_HAVE_* definitions and OpenCV.
    target_link_libraries(tracker_tool_${name} PRIVATE tracker_run_tool corvina_track_core
                          GTest::gtest GTest::gtest_main corvina_build_flags)
    gtest_discover_tests(tracker_tool_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS "tool")
  endforeach()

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
  # The class API with the sub-pixel switch: every centre within 0.6 px, which
  # whole-pixel centres miss (0.76 px at worst).
  add_test(NAME tracker_default_subpixel
           COMMAND corvina-track --subpixel --check-accuracy 0.6 --csv subpixel.csv --overview overview-subpixel.png
           WORKING_DIRECTORY "${tracker_run_dir}")
  # The target turning up to 25 degrees either way, followed with a 30-degree
  # tolerance: centre and angle checked on every frame.
  add_test(NAME tracker_rotate_accuracy
           COMMAND corvina-track --scene rotate --tolerance 30 --subpixel --check-accuracy 1.0 --check-angle 3.0
                   --csv rotate.csv --overview overview-rotate.png
           WORKING_DIRECTORY "${tracker_run_dir}")
  set_tests_properties(tracker_default_accuracy tracker_default_accuracy_y8 tracker_default_accuracy_nv12
                       tracker_default_accuracy_rgb24 tracker_default_subpixel tracker_rotate_accuracy
                       PROPERTIES LABELS "tool")
  endif()
endif()
