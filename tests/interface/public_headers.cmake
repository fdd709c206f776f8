# Every public header in one translation unit: the headers must compile
# together (one definition of each record), as a caller that includes them
# all would see them. Built with the rest of the tree; nothing to run.
set(CORVINA_ALL_HEADERS_SOURCE "// Generated: every public header, in one translation unit.\n")
foreach(header IN LISTS CORVINA_PUBLIC_HEADERS)
  string(APPEND CORVINA_ALL_HEADERS_SOURCE "#include <${header}>\n")
endforeach()
file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/public_headers_together.cpp"
     CONTENT "${CORVINA_ALL_HEADERS_SOURCE}")
add_library(public_headers_together OBJECT "${CMAKE_CURRENT_BINARY_DIR}/public_headers_together.cpp")
target_include_directories(public_headers_together PRIVATE "${CORVINA_PUBLIC_INCLUDE_DIR}")
target_link_libraries(public_headers_together PRIVATE opencv_core corvina_build_flags)
