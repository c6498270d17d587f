cmake_minimum_required(VERSION 3.25)
# velmor-bgl.exe under Wine compiles a world source into the same two files,
# byte for byte, as the Linux velmor-bgl: a Windows user builds the worlds a
# Linux user does.
#   cmake -DWINE=... -DWIN_BGL=... -DLINUX_BGL=... -DSOURCE=... -DWORK=... -P compare_compilers.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${WINE} ${WIN_BGL} compile -q Z:${SOURCE} -o Z:${WORK}/windows
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmor-bgl.exe compile exited ${status}:\n${out}${err}")
endif()
execute_process(COMMAND ${LINUX_BGL} compile -q ${SOURCE} -o ${WORK}/linux RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmor-bgl compile exited ${status}")
endif()
foreach(f traffic.bgl taxipark.bgl)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/windows/database/${f}"
                          "${WORK}/linux/database/${f}" RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "database/${f} from velmor-bgl.exe differs from the Linux compiler's")
  endif()
endforeach()
# The checker runs there too, on what it compiled.
execute_process(COMMAND ${WINE} ${WIN_BGL} check Z:${WORK}/windows RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "0 errors, 0 warnings")
  message(FATAL_ERROR "velmor-bgl.exe check exited ${status}:\n${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
message("velmor-bgl.exe: the same files as on Linux")
