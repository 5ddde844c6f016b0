# Debian's armhf: 32-bit ARM with hard float (ARMv7), the foreign
# architecture that runs the whole suite (tools/test-cross).
set(QUORVAL_ARCH armhf)
set(QUORVAL_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
