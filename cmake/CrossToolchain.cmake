# The part every cross toolchain file shares. cmake/ARCH-toolchain.cmake sets
# QUORVAL_ARCH (Debian's name), QUORVAL_TRIPLET (the GNU triplet of Debian's
# cross compiler), QUORVAL_MULTIARCH when the library folder is named
# otherwise, CMAKE_SYSTEM_PROCESSOR and CMAKE_CROSSCOMPILING_EMULATOR, then
# includes this file. tools/setup-cross ARCH installs what it needs.
# ctest and test discovery run every test program through the emulator; its
# path is absolute because the end-to-end harness starts it with execv,
# which does not search PATH.
set(CMAKE_SYSTEM_NAME Linux)
if(NOT DEFINED QUORVAL_MULTIARCH)
  set(QUORVAL_MULTIARCH ${QUORVAL_TRIPLET})
endif()

set(CMAKE_C_COMPILER ${QUORVAL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVAL_TRIPLET}-g++)

# The target's MPFR, GMP and GoogleTest, unpacked from Debian's packages by
# tools/setup-cross (or found at $QUORVAL_SYSROOT); the cross C library sits
# under /usr/TRIPLET. Naming the library folder keeps every search out of the
# host's own directories.
if(DEFINED ENV{QUORVAL_SYSROOT})
  set(QUORVAL_SYSROOT $ENV{QUORVAL_SYSROOT})
else()
  get_filename_component(QUORVAL_SYSROOT
    ${CMAKE_CURRENT_LIST_DIR}/../build/sysroot/${QUORVAL_ARCH} ABSOLUTE)
endif()
set(CMAKE_LIBRARY_ARCHITECTURE ${QUORVAL_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH ${QUORVAL_SYSROOT} /usr/${QUORVAL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# gmp.h is in the architecture's own include folder.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
  ${QUORVAL_SYSROOT}/usr/include/${QUORVAL_MULTIARCH}
  ${QUORVAL_SYSROOT}/usr/include)

# Static programs need neither the target's dynamic loader nor its shared
# libraries, so the emulator runs them as they are.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
