# A program compiled apart from the library, with its own record declarations,
# that loads the shared library with dlopen and tracks photographs.
add_executable(separate_caller "${CMAKE_CURRENT_LIST_DIR}/separate_caller/caller.cpp")
target_link_libraries(separate_caller PRIVATE ${CMAKE_DL_LIBS} corvina_build_flags)
add_dependencies(separate_caller corvina)
add_test(NAME separate_caller_finds_photographs
         COMMAND separate_caller "$<TARGET_FILE:corvina>" "${CMAKE_CURRENT_SOURCE_DIR}/data/astronaut.ppm"
                 "${CMAKE_CURRENT_SOURCE_DIR}/data/chelsea.ppm" "${CMAKE_CURRENT_SOURCE_DIR}/data/coffee.ppm")
set_tests_properties(separate_caller_finds_photographs PROPERTIES LABELS "exported")

# The shared library's dynamic symbol table holds the six operations and nothing else.
add_test(NAME exported_symbols_are_exactly_the_six_operations
         COMMAND "${CMAKE_COMMAND}" -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:corvina>
                 -P "${CMAKE_CURRENT_LIST_DIR}/check_exported_symbols.cmake")
set_tests_properties(exported_symbols_are_exactly_the_six_operations PROPERTIES LABELS "exported")

# corvina-track reaches the library only through installed headers.
add_test(NAME tool_includes_only_installed_headers
         COMMAND "${CMAKE_COMMAND}" -DTOOLS_DIR=${PROJECT_SOURCE_DIR}/tools
                 -DLISTS=${CMAKE_CURRENT_BINARY_DIR}/file_lists.cmake
                 -P "${CMAKE_CURRENT_LIST_DIR}/check_tool_includes.cmake")
set_tests_properties(tool_includes_only_installed_headers PROPERTIES LABELS "build")
