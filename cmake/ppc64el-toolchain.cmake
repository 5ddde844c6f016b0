# Debian's ppc64el: 64-bit little-endian POWER (POWER8).
set(QUORVAL_ARCH ppc64el)
set(QUORVAL_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
