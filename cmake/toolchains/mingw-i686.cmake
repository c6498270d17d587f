# Cross build of the shipped plug-in: a 32-bit Windows DLL made with the
# MinGW-w64 i686 compiler (Debian's g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VELMOR_MINGW_PREFIX i686-w64-mingw32)
# The win32 threading flavour: the plug-in and the host driver start no
# thread, and without the posix thread runtime the DLL imports a few dozen
# functions fewer (none newer than the oldest Windows the host runs on).
find_program(CMAKE_C_COMPILER NAMES ${VELMOR_MINGW_PREFIX}-gcc-win32 ${VELMOR_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VELMOR_MINGW_PREFIX}-g++-win32 ${VELMOR_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VELMOR_MINGW_PREFIX}-windres)
find_program(VELMOR_MINGW_OBJDUMP NAMES ${VELMOR_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic instead of the x87 stack: doubles round as on every other
# build of the plug-in, so runs can be compared across platforms (Windows 8
# and later require SSE2 anyway). The host calls in with a stack aligned to 4
# bytes only, so the compiler must not assume more.
set(VELMOR_MINGW_FLAGS "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT "${VELMOR_MINGW_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VELMOR_MINGW_FLAGS}")
# The C and C++ runtimes are linked in, so the DLL and the host driver need no
# DLL beyond those of Windows itself.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine when a test calls them.
find_program(VELMOR_WINE NAMES wine)
if(VELMOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMOR_WINE})
endif()
