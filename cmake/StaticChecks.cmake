# Optional static analysis targets, present only where the tools are installed.
find_program(VELMOR_CLANG_TIDY clang-tidy)
find_program(VELMOR_CPPCHECK cppcheck)
file(GLOB_RECURSE VELMOR_ALL_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/host/*.cpp ${PROJECT_SOURCE_DIR}/tools/*.cpp)
if(VELMOR_CLANG_TIDY)
  add_custom_target(tidy
    COMMAND ${VELMOR_CLANG_TIDY} -p ${PROJECT_BINARY_DIR} --quiet ${VELMOR_ALL_SOURCES}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} VERBATIM)
endif()
if(VELMOR_CPPCHECK)
  add_custom_target(cppcheck
    COMMAND ${VELMOR_CPPCHECK} --quiet --enable=warning,performance,portability --inline-suppr
            --project=${PROJECT_BINARY_DIR}/compile_commands.json
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} VERBATIM)
endif()
