# cmake -DNM=<nm> -DLIBRARY=<shared library> -P check_exported_symbols.cmake
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND found "${name}")
endforeach()
list(SORT found)
set(expected
  _ZN16templateMatching14Matcher_CreateEPPNS_14Tamsel_MatcherE
  _ZN16templateMatching15Matcher_DestoryEPNS_14Tamsel_MatcherE
  _ZN16templateMatching15Matcher_ProcessEPNS_14Tamsel_MatcherE17_qv_video_frame_sP15tagObjectStatusP14tagOrva_Output
  _ZN16templateMatching17Matcher_ConfigureEPNS_14Tamsel_MatcherEPK18tagMatcherSettings
  _ZN16templateMatching19Matcher_GetSettingsEPNS_14Tamsel_MatcherEP18tagMatcherSettings
  _ZN16templateMatching19Matcher_SetTemplateEPNS_14Tamsel_MatcherE17_qv_video_frame_s10tagRect32S)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ from the six operations:\n  found: ${found}\n  expected: ${expected}")
endif()
message(STATUS "exactly the six operations are exported")
