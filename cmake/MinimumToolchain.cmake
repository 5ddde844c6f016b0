# Stops the configuration where the compiler or its C++ library is older
# than the oldest that CI builds and tests (doc/DEVELOPING.md, "Compilers
# and C++ libraries"). An older one may still compile the program and print a wrong
# number without a word: libraries differ in how they read a double at the
# edges of its range, and nothing has checked those older ones.
include(CheckCXXSourceCompiles)

# The minimum is what tools/platforms names on the releases CI runs on
# (those with an LLVM): the oldest of their further compilers (g++-N,
# clang++-N, libc++-N) and of their LLVM's clang and libc++. The oldest
# GCC's libstdc++ is the oldest libstdc++. tools/lib.sh's `oldest` reads
# the table the same way for the scripts and the docs.
include(${CMAKE_CURRENT_LIST_DIR}/Platforms.cmake)
quorval_read_platforms()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${QUORVAL_PLATFORMS})
foreach(family GCC CLANG LIBCXX)
  unset(QUORVAL_MINIMUM_${family})
endforeach()
foreach(release IN LISTS QUORVAL_RELEASES)
  set(columns ${QUORVAL_RELEASE_${release}})
  list(GET columns 3 llvm)
  if(llvm STREQUAL "-")
    continue()
  endif()
  list(GET columns 4 compilers)
  string(REPLACE "," ";" compilers "${compilers}")
  foreach(compiler IN LISTS compilers ITEMS clang++-${llvm} libc++-${llvm})
    if(compiler MATCHES "^g\\+\\+-([0-9]+)$")
      set(family GCC)
    elseif(compiler MATCHES "^clang\\+\\+-([0-9]+)$")
      set(family CLANG)
    elseif(compiler MATCHES "^libc\\+\\+-([0-9]+)$")
      set(family LIBCXX)
    else()
      continue()
    endif()
    if(NOT DEFINED QUORVAL_MINIMUM_${family}
        OR CMAKE_MATCH_1 LESS QUORVAL_MINIMUM_${family})
      set(QUORVAL_MINIMUM_${family} ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
foreach(family GCC CLANG LIBCXX)
  if(NOT DEFINED QUORVAL_MINIMUM_${family})
    message(FATAL_ERROR "tools/platforms names no ${family} on a release "
      "with an LLVM: the minimum toolchain comes from there.")
  endif()
endforeach()
set(QUORVAL_MINIMUM_LIBSTDCXX ${QUORVAL_MINIMUM_GCC})

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(minimum ${QUORVAL_MINIMUM_GCC})
  set(family GCC)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(minimum ${QUORVAL_MINIMUM_CLANG})
  set(family clang)
else()
  message(FATAL_ERROR
    "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} is not a compiler "
    "CI builds quorval with: use GCC ${QUORVAL_MINIMUM_GCC} or later, or clang "
    "${QUORVAL_MINIMUM_CLANG} or later.")
endif()
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS minimum)
  message(FATAL_ERROR
    "${family} ${CMAKE_CXX_COMPILER_VERSION} is older than the oldest ${family} "
    "CI builds quorval with, ${family} ${minimum}: use GCC "
    "${QUORVAL_MINIMUM_GCC} or later, or clang ${QUORVAL_MINIMUM_CLANG} or later.")
endif()

# The C++ library is known only to the preprocessor, with the flags the
# program is built with (-stdlib=libc++ among them). CMake keeps a check's
# verdict in the cache and drops it only when the compiler changes, so the
# verdicts are dropped here too whenever the flags or the minimum they were
# reached with change.
string(CONCAT library_inputs "${CMAKE_CXX_COMPILER}|${CMAKE_CXX_FLAGS}|"
  "${QUORVAL_MINIMUM_LIBSTDCXX}|${QUORVAL_MINIMUM_LIBCXX}")
if(NOT "${library_inputs}" STREQUAL "${QUORVAL_LIBRARY_CHECKED_WITH}")
  unset(QUORVAL_USES_LIBSTDCXX CACHE)
  unset(QUORVAL_USES_LIBCXX CACHE)
  unset(QUORVAL_LIBRARY_RECENT CACHE)
endif()
set(QUORVAL_LIBRARY_CHECKED_WITH "${library_inputs}" CACHE INTERNAL
  "The compiler, flags and minimum the C++ library's verdicts are for")
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
#include <version>
#if defined(_LIBCPP_VERSION) || !defined(_GLIBCXX_RELEASE)
#error not libstdc++
#endif
int main() {}
]] QUORVAL_USES_LIBSTDCXX)
check_cxx_source_compiles([[
#include <version>
#ifndef _LIBCPP_VERSION
#error not libc++
#endif
int main() {}
]] QUORVAL_USES_LIBCXX)
# libc++'s version reads 14000 for 14.0, and 160006 for 16.0.6 from 16 on.
if(QUORVAL_MINIMUM_LIBCXX GREATER_EQUAL 16)
  math(EXPR libcxx_version_floor "${QUORVAL_MINIMUM_LIBCXX} * 10000")
else()
  math(EXPR libcxx_version_floor "${QUORVAL_MINIMUM_LIBCXX} * 1000")
endif()
check_cxx_source_compiles("
#include <version>
#if defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < ${QUORVAL_MINIMUM_LIBSTDCXX}
#error old libstdc++
#endif
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < ${libcxx_version_floor}
#error old libc++
#endif
int main() {}
" QUORVAL_LIBRARY_RECENT)
if(NOT QUORVAL_USES_LIBSTDCXX AND NOT QUORVAL_USES_LIBCXX)
  message(FATAL_ERROR
    "The C++ library is neither libstdc++ nor libc++, the libraries CI builds "
    "quorval with: use libstdc++ ${QUORVAL_MINIMUM_LIBSTDCXX} or later, or "
    "libc++ ${QUORVAL_MINIMUM_LIBCXX} or later.")
endif()
if(NOT QUORVAL_LIBRARY_RECENT)
  if(QUORVAL_USES_LIBCXX)
    set(library "libc++, older than ${QUORVAL_MINIMUM_LIBCXX},")
  else()
    set(library "libstdc++, older than ${QUORVAL_MINIMUM_LIBSTDCXX},")
  endif()
  message(FATAL_ERROR
    "The C++ library is ${library} the oldest CI builds quorval with: use "
    "libstdc++ ${QUORVAL_MINIMUM_LIBSTDCXX} or later, or libc++ "
    "${QUORVAL_MINIMUM_LIBCXX} or later.")
endif()
unset(CMAKE_REQUIRED_QUIET)
