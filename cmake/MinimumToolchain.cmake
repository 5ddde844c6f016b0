# Stops the configuration where the compiler or its C++ library is older
# than the oldest that CI builds and tests (README, "Compilers and C++
# libraries"). An older one may still compile the program and print a wrong
# number without a word: libraries differ in how they read a double at the
# edges of its range, and nothing has checked those older ones.
include(CheckCXXSourceCompiles)

set(QUORVAL_MINIMUM_GCC 11)
set(QUORVAL_MINIMUM_CLANG 13)
set(QUORVAL_MINIMUM_LIBSTDCXX 11)
set(QUORVAL_MINIMUM_LIBCXX 14)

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
# program is built with (-stdlib=libc++ among them).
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
