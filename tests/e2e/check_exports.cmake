# Fails unless `nm -D --defined-only` of PLUGIN lists exactly the five
# entry points of the host interface.
find_program(NM_PROGRAM nm REQUIRED)
execute_process(COMMAND ${NM_PROGRAM} -D --defined-only ${PLUGIN}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE problem)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PLUGIN}: ${problem}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>[@version]"
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^@ ]+)")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT names)
set(expected DLLGetReferenceNumber DLLGetSDKVersion DLLInit DLLInitPrivate DLLKill)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "${PLUGIN} exports [${names}], expected exactly [${expected}]")
endif()
message(STATUS "exports: ${names}")
