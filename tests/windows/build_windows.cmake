cmake_minimum_required(VERSION 3.25)
# Configures (the first time) and builds the windows-x86 preset of the source
# tree in BINARY_DIR, a folder of the calling build, so that several build
# trees of one clone never share the cross build.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... [-DJOBS=n] -P build_windows.cmake
if(NOT JOBS)
  cmake_host_system_information(RESULT JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
# The libraries of velmor-bgl.exe, built once beside the cross build.
set(deps "${BINARY_DIR}-tool-deps")
execute_process(COMMAND ${CMAKE_COMMAND} -E env JOBS=${JOBS} "${SOURCE_DIR}/scripts/windows-tool-deps" "${deps}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the libraries of velmor-bgl.exe failed:\n${out}")
endif()
if(NOT EXISTS "${BINARY_DIR}/CMakeCache.txt")
  execute_process(COMMAND ${CMAKE_COMMAND} --preset windows-x86 -B "${BINARY_DIR}" -DVELMOR_WINDOWS_TOOL_DEPS=${deps}
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    file(REMOVE "${BINARY_DIR}/CMakeCache.txt")
    message(FATAL_ERROR "configuring the windows-x86 build in ${BINARY_DIR} failed:\n${out}")
  endif()
else()
  # A build configured before velmor-bgl.exe was part of it learns where its
  # libraries are.
  execute_process(COMMAND ${CMAKE_COMMAND} -DVELMOR_WINDOWS_TOOL_DEPS=${deps} "${BINARY_DIR}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}" -j ${JOBS}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the windows-x86 build in ${BINARY_DIR} failed:\n${out}")
endif()
message("windows-x86 build up to date in ${BINARY_DIR}")
