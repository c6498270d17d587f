# Runs the import of the whole FlightGear schedule package and prints what it
# read, imported and left out, and how long it took. It fails when the
# reader fails or the command reports nothing it read; flights left out
# (status 1), or none chained with too small an airport table (status 2),
# are reported, not failures.
if(NOT IS_DIRECTORY "${DATA_DIR}")
  # Removed since the build was configured: nothing to import.
  message(STATUS "the FlightGear schedule package is no longer installed: skipped")
  return()
endif()
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "[^\n]*(read|daily plans|wrote|chained)[^\n]*" summary "${out}${err}")
string(REPLACE ";" "\n" summary "${summary}")
message(STATUS "exit status ${status}\n${summary}")
if(NOT out MATCHES "read [0-9]+ schedule files")
  message(FATAL_ERROR "no read summary; output:\n${out}")
endif()
if(NOT status MATCHES "^[012]$")
  message(FATAL_ERROR "exit status ${status}")
endif()
