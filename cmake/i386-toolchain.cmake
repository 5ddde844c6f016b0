# Debian's i386: 32-bit x86 (i686, x87 floating point, no SSE2).
set(QUORVAL_ARCH i386)
set(QUORVAL_TRIPLET i686-linux-gnu)
set(QUORVAL_MULTIARCH i386-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
