# Debian's mipsel: 32-bit little-endian MIPS.
set(QUORVAL_ARCH mipsel)
set(QUORVAL_TRIPLET mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
