cmake_minimum_required(VERSION 3.25)
# One scenario through both builds, compared call for call (compare_runs.sh).
# The scenario comes from a velmor-sim scenario file (SCENARIO, with
# WORLD_SOURCE for its airports) or from ARGUMENTS (comma-separated).
#   cmake -DWORK_DIR=... -DCOMPARER=... -DLINUX_DRIVER=... -DLINUX_PLUGIN=...
#         -DWINDOWS_DRIVER=... -DWINDOWS_PLUGIN=... -DWORLD_DIR=... -DWINE=...
#         -DWINE_PREFIX=... [-DSCENARIO=... -DWORLD_SOURCE=...] [-DARGUMENTS=a,b]
#         -P run_comparison.cmake
include(${CMAKE_CURRENT_LIST_DIR}/scenario_arguments.cmake)

string(REPLACE "," ";" arguments "${ARGUMENTS}")
if(SCENARIO)
  velmor_scenario_arguments("${SCENARIO}" "${WORLD_SOURCE}" fromScenario)
  list(APPEND arguments ${fromScenario})
endif()
string(REPLACE ";" " " shown "${arguments}")
message("velmor-host-run ${shown}")
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/compare_runs.sh "${WORK_DIR}" "${COMPARER}"
  "${LINUX_DRIVER}" "${LINUX_PLUGIN}" "${WINDOWS_DRIVER}" "${WINDOWS_PLUGIN}" "${WORLD_DIR}" "${WINE}"
  "${WINE_PREFIX}" -- ${arguments}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Windows and the Linux build disagree, or a run failed (${status})")
endif()
