# Cross build for the reference platform: 32-bit ARM Linux with hard float
# (Debian's armhf, ARMv7). Compiler and emulator come from Debian's
# g++-arm-linux-gnueabihf and qemu-user; the libraries are the armhf
# packages of the multiarch archive (tools/setup-armhf installs them all).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# Multiarch: armhf libraries and their CMake packages sit in
# /usr/lib/arm-linux-gnueabihf, the cross C library under
# /usr/arm-linux-gnueabihf. Naming the architecture keeps every search out of
# the host's x86_64 directories.
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# ctest and test discovery run every test binary through this. The path is
# absolute because the end-to-end harness starts it with execv, which does not
# search PATH. The armhf C library from the multiarch archive provides
# /lib/ld-linux-armhf.so.3, so no -L sysroot is needed.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm)
