# 16-bit real-mode DOS with Debian's own g++: -m16 emits 32-bit code that
# runs in a real-mode segment (operand and address size prefixes), so the
# core keeps its flat 32-bit pointers. Nothing hosted is linked.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# The compiler check cannot link a hosted test program for this target.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(PHOSPHOR_TARGET "dos" CACHE STRING "What to build for: host, dos or web" FORCE)

# -mstringop-strategy=libcall: g++ -m16 expands block copies it inlines as
# rep movs/stos with 16-bit addressing (SI, DI, CX), which would wrap inside
# 64 KB; every block copy goes through the platform's memcpy/memset instead.
# PHOSPHOR_DOS: the core's passes copy rows and runs with string moves of
# their own, with 32-bit addressing (src/background/block_copy.hpp).
# -ffunction-sections with --gc-sections: a program links only the code it
# reaches, so that the advert reader's rules stay out of the .COM files.
set(CMAKE_CXX_FLAGS_INIT
    "-DPHOSPHOR_DOS -m16 -march=i386 -mstringop-strategy=libcall -ffreestanding -fno-pic -fno-pie -fno-exceptions -fno-rtti \
-fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Optimisation of the DOS build")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--build-id=none -Wl,--no-warn-rwx-segments -Wl,--gc-sections")
