# The toolchain file of every foreign Debian architecture:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/CrossToolchain.cmake -DQUORVAL_ARCH=armhf
# QUORVAL_ARCH's GNU triplet, library folder, CMake processor name and
# emulator come from its line of tools/platforms; tools/setup-cross ARCH
# installs what it needs.
# ctest and test discovery run every test program through the emulator; its
# path is absolute because the end-to-end harness starts it with execv,
# which does not search PATH.
if(NOT QUORVAL_ARCH)
  message(FATAL_ERROR "Name the architecture: -DQUORVAL_ARCH=armhf (see "
    "tools/platforms).")
endif()
# try_compile's projects read this file again: they need the name too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVAL_ARCH)

include(${CMAKE_CURRENT_LIST_DIR}/Platforms.cmake)
quorval_read_platforms()
list(FIND QUORVAL_ARCHES "${QUORVAL_ARCH}" QUORVAL_ARCH_INDEX)
if(QUORVAL_ARCH_INDEX EQUAL -1)
  string(REPLACE ";" " " QUORVAL_ARCH_NAMES "${QUORVAL_ARCHES}")
  message(FATAL_ERROR "tools/platforms has no arch line for "
    "'${QUORVAL_ARCH}' (it names: ${QUORVAL_ARCH_NAMES}).")
endif()
set(QUORVAL_ARCH_LINE ${QUORVAL_ARCH_${QUORVAL_ARCH}})
list(GET QUORVAL_ARCH_LINE 2 QUORVAL_TRIPLET)
list(GET QUORVAL_ARCH_LINE 3 QUORVAL_MULTIARCH)
list(GET QUORVAL_ARCH_LINE 4 CMAKE_SYSTEM_PROCESSOR)
list(GET QUORVAL_ARCH_LINE 5 QUORVAL_EMULATOR)
if(QUORVAL_MULTIARCH STREQUAL "-")
  set(QUORVAL_MULTIARCH ${QUORVAL_TRIPLET})
endif()
if(QUORVAL_EMULATOR STREQUAL "-")
  message(FATAL_ERROR "${QUORVAL_ARCH} is the native architecture in "
    "tools/platforms: build it without a toolchain file.")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${QUORVAL_EMULATOR})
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
