# WebAssembly through Debian's emscripten: its own CMake platform, with the
# project told that it builds the web page.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(PHOSPHOR_TARGET "web" CACHE STRING "What to build for: host, dos or web" FORCE)
# The core has no exceptions anywhere; neither has the page around it.
# The passes copy and add 16 bytes at a time; with SIMD128 each such move is
# one instruction, where without it the compiler spells every vector out byte
# by byte (and Asyncify then instruments all of that).
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -msimd128")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fno-exceptions")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the release build")
# The link step optimises the whole module again, for size: the page's bytes
# are what a visitor waits for, and a frame's work is small either way.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Os" CACHE STRING "Link flags of the release build")
