# Debian's s390x: 64-bit IBM Z, big-endian.
set(QUORVAL_ARCH s390x)
set(QUORVAL_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
