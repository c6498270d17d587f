cmake_minimum_required(VERSION 3.25)
# `make dist` as a user gets it: packs with scripts/dist into WORK, unpacks
# the zip and checks what a simulator user finds in it: one folder named
# with the version, the DLL, the install note (CRLF, naming the backup and
# the default traffic), the world compiler for Windows, the list of titles,
# the world source, and the two
# data files byte for byte those the Linux compiler makes of the default
# world.
#   cmake -DSOURCE_DIR=... -DWINDOWS_BUILD=... -DCOMPILER=... -DVERSION=... -DWORK=... -P package_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/unpacked")
execute_process(COMMAND ${CMAKE_COMMAND} -E env VELMOR_WINDOWS_BUILD=${WINDOWS_BUILD} VELMOR_COMPILER=${COMPILER}
                        VELMOR_DIST_DIR=${WORK}/dist ${SOURCE_DIR}/scripts/dist
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/dist failed (${status}):\n${out}${err}")
endif()
set(name velmor-traffic-${VERSION})
set(zip ${WORK}/dist/${name}.zip)
if(NOT EXISTS "${zip}")
  message(FATAL_ERROR "no ${name}.zip in ${WORK}/dist:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${zip}" WORKING_DIRECTORY "${WORK}/unpacked"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${zip} does not unpack")
endif()

file(GLOB top RELATIVE "${WORK}/unpacked" "${WORK}/unpacked/*")
if(NOT top STREQUAL "${name}")
  message(FATAL_ERROR "the zip should hold the one folder ${name}, holds: ${top}")
endif()
set(root ${WORK}/unpacked/${name})
foreach(f velmor_traffic.dll velmor-bgl.exe INSTALL.txt TITLES.txt database/traffic.bgl database/taxipark.bgl
          world-source/world.json world-source/world-format.md world-source/import.md)
  if(NOT EXISTS "${root}/${f}")
    message(FATAL_ERROR "${name}/${f} is missing from the package")
  endif()
endforeach()

# The same data files as the Linux compiler makes.
execute_process(COMMAND ${COMPILER} compile -q ${SOURCE_DIR}/worlds/default/world.json -o ${WORK}/linux
  RESULT_VARIABLE status OUTPUT_QUIET)
foreach(f traffic.bgl taxipark.bgl)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${root}/database/${f}" "${WORK}/linux/database/${f}"
    RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${name}/database/${f} differs from the Linux compile of the default world")
  endif()
endforeach()
# The source shipped compiles to those files too.
execute_process(COMMAND ${COMPILER} compile -q ${root}/world-source/world.json -o ${WORK}/again
  RESULT_VARIABLE status OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${root}/database/traffic.bgl"
                        "${WORK}/again/database/traffic.bgl" RESULT_VARIABLE differ)
if(NOT status EQUAL 0 OR differ)
  message(FATAL_ERROR "${name}/world-source/world.json does not compile to the packaged traffic.bgl")
endif()

file(READ "${root}/INSTALL.txt" note HEX)
string(FIND "${note}" "0d0a" at)
if(at LESS 0)
  message(FATAL_ERROR "INSTALL.txt has no CRLF line ends")
endif()
file(READ "${root}/INSTALL.txt" note)
foreach(words "back up" "database\\traffic.bgl" "Frankfurt" "twelve airports" "TITLES.txt" "titleMap"
              "velmor-bgl.exe compile" "This message is about taxipark.bgl"
              "world-source\\import.md" "airports.csv and runways.csv" "UTC")
  string(FIND "${note}" "${words}" at)
  if(at LESS 0)
    message(FATAL_ERROR "INSTALL.txt does not say \"${words}\"")
  endif()
endforeach()
file(READ "${root}/TITLES.txt" titles)
string(FIND "${titles}" "A320-200 Velmor Air" at)
if(at LESS 0)
  message(FATAL_ERROR "TITLES.txt does not list the default world's titles:\n${titles}")
endif()
file(REMOVE_RECURSE "${WORK}")
message("package ${name}.zip: whole")
