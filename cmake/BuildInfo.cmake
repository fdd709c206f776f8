# Supplies the four build-identification texts of the shared library:
# build time, version-control description, branch and commit date.
# Outside a git checkout (or without git) each falls back to "unknown".

function(corvina_build_info out_time out_describe out_branch out_date)
  string(TIMESTAMP build_time "%Y_%m_%d-%H.%M.%S")
  set(describe "unknown")
  set(branch "unknown")
  set(date "unknown")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" describe --tags --long --dirty --always
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(rc EQUAL 0 AND out)
      set(describe "${out}")
      execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --abbrev-ref HEAD
                      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE rc
                      OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(rc EQUAL 0 AND out)
        set(branch "${out}")
      endif()
      # Weekday, month, day, time and year, in the form git itself prints dates.
      execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 "--format=%cd" "--date=format:%a %b %e %H:%M:%S %Y"
                      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE rc
                      OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(rc EQUAL 0 AND out)
        set(date "${out}")
      endif()
    endif()
  endif()
  set(${out_time} "${build_time}" PARENT_SCOPE)
  set(${out_describe} "${describe}" PARENT_SCOPE)
  set(${out_branch} "${branch}" PARENT_SCOPE)
  set(${out_date} "${date}" PARENT_SCOPE)
endfunction()
