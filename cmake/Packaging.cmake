# Installs quorval where Debian's own command-line tools go (the program in
# bin/, its gzipped manual page in share/man/man1/) and makes `cpack -G DEB`
# build a Debian package of it.
include(GNUInstallDirs)

install(TARGETS quorval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian installs manual pages compressed with gzip -9n: no name or time
# stamp in the header, so the same page always gives the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(QUORVAL_MAN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/doc/quorval.1)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/quorval.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${QUORVAL_MAN_PAGE} quorval.1
  COMMAND ${GZIP_EXECUTABLE} -9nf quorval.1
  DEPENDS ${QUORVAL_MAN_PAGE}
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  VERBATIM)
add_custom_target(man_page ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/quorval.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorval.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licences of the program and of the libraries linked into it.
install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(QUORVAL_MAINTAINER "The quorval developers <quorval@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorval)
set(CPACK_PACKAGE_VENDOR "The quorval developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "cosine, sine, tangent or cotangent of an angle in degrees")
# The long description, wrapped as Debian's control file wants it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "quorval is a small console calculator. It asks for a function keyword"
  "(cos, sin, tng or ctng) and an angle in degrees, shows the angle in"
  "degrees and in radians, and prints the function's value, correctly"
  "rounded to the last digit. It reads standard input one byte at a time"
  "and takes nothing beyond the angle, so it fits into shell pipelines.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVAL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A cross build is packaged for its target (cpack would otherwise name the
# machine it runs on), e.g. arm-linux-gnueabihf gives armhf.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  find_program(DPKG_ARCHITECTURE_EXECUTABLE dpkg-architecture)
  if(DPKG_ARCHITECTURE_EXECUTABLE)
    execute_process(
      COMMAND ${DPKG_ARCHITECTURE_EXECUTABLE} -t ${CMAKE_LIBRARY_ARCHITECTURE}
              -qDEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
endif()
# Depends is computed from the binary by dpkg-shlibdeps; a statically linked
# binary needs nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

if(QUORVAL_BUILD_TESTS)
  add_test(NAME man_page_lint
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/check-man-page
            ${QUORVAL_MAN_PAGE})
  add_test(NAME debian_package
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/check-package
            ${CMAKE_BINARY_DIR} ${QUORVAL_MAN_PAGE}
            ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
endif()
