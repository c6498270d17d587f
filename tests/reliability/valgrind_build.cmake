# Configures and builds one test target without the sanitizers, for the run
# under Valgrind. Arguments: SOURCE, BINARY, TARGET.
include(ProcessorCount)
ProcessorCount(jobs)
if(jobs EQUAL 0)
  set(jobs 2)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DVELMOR_SANITIZE=OFF -DVELMOR_BUILD_BENCH=OFF -DVELMOR_BUILD_FUZZ=OFF
  RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the build for Valgrind in ${BINARY} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target ${TARGET} velmor_traffic -j ${jobs}
  RESULT_VARIABLE built OUTPUT_QUIET)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building ${TARGET} for Valgrind in ${BINARY} failed")
endif()
