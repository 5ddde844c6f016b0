# Debian's arm64: 64-bit ARM (ARMv8-A).
set(QUORVAL_ARCH arm64)
set(QUORVAL_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
