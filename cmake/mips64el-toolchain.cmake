# Debian's mips64el: 64-bit little-endian MIPS (64-bit ABI).
set(QUORVAL_ARCH mips64el)
set(QUORVAL_TRIPLET mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
