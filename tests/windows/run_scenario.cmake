cmake_minimum_required(VERSION 3.25)
# Runs velmor-host-run once: natively, or under Wine (WINE given) with every
# path in Windows form, with the driver arguments in ARGUMENTS
# (comma-separated).
#   cmake -DDRIVER=... -DPLUGIN=... -DWORLD_DIR=... -DCALLS=... [-DARGUMENTS=a,b]
#         [-DWINE=... -DWINE_PREFIX=...] [-DPOINTER_BYTES=4] -P run_scenario.cmake
include(${CMAKE_CURRENT_LIST_DIR}/wine_environment.cmake)

string(REPLACE "," ";" arguments "${ARGUMENTS}")
if(POINTER_BYTES)
  list(APPEND arguments --expect-pointer-bytes ${POINTER_BYTES})
endif()

get_filename_component(callsDir "${CALLS}" DIRECTORY)
file(MAKE_DIRECTORY "${callsDir}" "${WORLD_DIR}")
set(command "")
if(WINE)
  velmor_use_wine("${WINE_PREFIX}")
  foreach(var DRIVER PLUGIN WORLD_DIR CALLS)
    velmor_windows_path("${${var}}" ${var})
  endforeach()
  set(command ${WINE})
endif()
list(APPEND command "${DRIVER}" --plugin "${PLUGIN}" --world "${WORLD_DIR}" --calls "${CALLS}" ${arguments})

string(TIMESTAMP started "%s%f")
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(TIMESTAMP finished "%s%f")
math(EXPR milliseconds "(${finished} - ${started}) / 1000")

string(REPLACE ";" " " shown "${command}")
message("${shown}\n${out}${err}")
if(WINE)
  message("run under Wine, start to exit: ${milliseconds} ms")
else()
  message("run, start to exit: ${milliseconds} ms")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmor-host-run failed (${status})")
endif()
