# Debian's loong64: 64-bit LoongArch (LP64D), in unstable since Debian 13
# was released and in no release yet. Its cross compiler is Debian 13's; its
# MPFR and GMP come from unstable and GoogleTest is built from source by
# tools/setup-cross (see there why).
set(QUORVAL_ARCH loong64)
set(QUORVAL_TRIPLET loongarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR loongarch64)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-loongarch64)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
