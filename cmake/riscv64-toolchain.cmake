# Debian's riscv64: 64-bit RISC-V (RV64GC), a release architecture since
# Debian 13. On a Debian 12 machine its MPFR and GMP come from Debian 13 and
# GoogleTest is built from source by tools/setup-cross (see there why).
set(QUORVAL_ARCH riscv64)
set(QUORVAL_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/CrossToolchain.cmake)
