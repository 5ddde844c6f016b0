# Debian's armel: 32-bit ARM with software floating point (ARMv5TE).
set(QUORVAL_ARCH armel)
set(QUORVAL_TRIPLET arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
