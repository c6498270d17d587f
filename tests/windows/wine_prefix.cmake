cmake_minimum_required(VERSION 3.25)
# Makes the Wine prefix the Windows tests run in, once per build tree, and
# tells which Wine it is.
#   cmake -DWINE=... -DWINE_PREFIX=... -P wine_prefix.cmake
include(${CMAKE_CURRENT_LIST_DIR}/wine_environment.cmake)
velmor_use_wine("${WINE_PREFIX}")
execute_process(COMMAND ${WINE} --version OUTPUT_VARIABLE version RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WINE} --version failed: is wine32 installed (scripts/setup)?")
endif()
message("${version}, prefix ${WINE_PREFIX}")
if(EXISTS "${WINE_PREFIX}/system.reg")
  return()
endif()
get_filename_component(wineDir "${WINE}" DIRECTORY)
find_program(WINEBOOT NAMES wineboot HINTS "${wineDir}" REQUIRED)
find_program(WINESERVER NAMES wineserver HINTS "${wineDir}" /usr/lib/wine REQUIRED)
execute_process(COMMAND ${WINEBOOT} -i RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
# The prefix is complete once its server has finished.
execute_process(COMMAND ${WINESERVER} -w)
if(NOT status EQUAL 0 OR NOT EXISTS "${WINE_PREFIX}/system.reg")
  message(FATAL_ERROR "wineboot could not make the prefix ${WINE_PREFIX}:\n${out}")
endif()
