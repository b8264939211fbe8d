# WebAssembly through Debian's emscripten: its own CMake platform, with the
# project told that it builds the web page.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(PHOSPHOR_TARGET "web" CACHE STRING "What to build for: host, dos or web" FORCE)
# The core has no exceptions anywhere; neither has the page around it.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fno-exceptions")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
