# Builds the MS-DOS programs with Debian's clang, lld and llvm-objcopy
# (package llvm): real-mode .EXEs
# of 32-bit code (-m16), linked by the project's own linker script, which
# writes the MZ header (src/io/dos/exe.ld), with no C or C++ library but the
# headers: the runtime the programs need is in src/io/*_dos.cc. The 32-bit
# C++ headers come from g++-multilib. The tests run the programs in DOSBox
# (cmake/dos_tests.cmake).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
set(CMAKE_LINKER ld.lld)
# Nothing can be linked and run here the way CMake's checks would.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -m16 is 32-bit code that runs in real mode. Exceptions, RTTI and unwind
# tables need a runtime that the programs do not have; SSE and MMX are
# beyond the 486 they need (LLVM emits bswap even for the 386); the
# sections let the linker drop what nothing uses. (-mno-80387 would break
# the C++ headers; nothing uses floating point.)
set(qvl_dos_flags "-m16 -march=i386 -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables -mno-sse -mno-mmx -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "${qvl_dos_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "-m16")

set(QVL_DOS ON CACHE BOOL "Build the MS-DOS programs" FORCE)
# The linker script is given by the project's CMakeLists.txt, which knows
# where it is: <LINK_FLAGS> carries it. lld's own binary output places
# sections by their addresses, not where they load, and the code and the
# data segment overlap in addresses: the ELF file is made a plain image by
# llvm-objcopy, which places them where they load.
find_program(QVL_LLVM_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
  "ld.lld --gc-sections --no-check-sections <LINK_FLAGS> <OBJECTS> <LINK_LIBRARIES> -o <TARGET>.elf"
  "${QVL_LLVM_OBJCOPY} -O binary <TARGET>.elf <TARGET>")
