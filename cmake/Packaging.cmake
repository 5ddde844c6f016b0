# Installs quorval where Debian's own command-line tools go: the program in
# bin/, its gzipped manual page in share/man/man1/. debian/ packages it with
# the same rules (dh runs `cmake --install`).
include(GNUInstallDirs)

install(TARGETS quorval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page gets its version and date from debian/changelog
# (cmake/ChangelogVersion.cmake), never from the clock, so every build of a
# commit makes the same page. Only these two words are replaced: the page's
# tables use @ as their column separator.
set(QUORVAL_MAN_PAGE_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/doc/quorval.1.in)
set(QUORVAL_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/quorval.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${QUORVAL_MAN_PAGE_SOURCE})
file(READ ${QUORVAL_MAN_PAGE_SOURCE} QUORVAL_MAN_PAGE_TEXT)
string(REPLACE "@QUORVAL_DATE@" "${QUORVAL_DATE}" QUORVAL_MAN_PAGE_TEXT
  "${QUORVAL_MAN_PAGE_TEXT}")
string(REPLACE "@QUORVAL_VERSION@" "${PROJECT_VERSION}" QUORVAL_MAN_PAGE_TEXT
  "${QUORVAL_MAN_PAGE_TEXT}")
file(GENERATE OUTPUT ${QUORVAL_MAN_PAGE} CONTENT "${QUORVAL_MAN_PAGE_TEXT}")

# Debian installs manual pages compressed with gzip -9n: no name or time
# stamp in the header, so the same page always gives the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/quorval.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${QUORVAL_MAN_PAGE} > quorval.1.gz
  DEPENDS ${QUORVAL_MAN_PAGE}
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_custom_target(man_page ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/quorval.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorval.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A static binary contains parts of the libraries it links: its copyright
# file names their licences. The Debian package links them dynamically and
# brings its own (debian/copyright).
if(QUORVAL_STATIC)
  install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(QUORVAL_BUILD_TESTS)
  add_test(NAME man_page_lint
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/check-man-page
            ${QUORVAL_MAN_PAGE})
  # doc/DEVELOPING.md's tables, and the architectures' counts and names in
  # it, README and the manual page, say what tools/platforms says.
  add_test(NAME platform_docs
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/check-docs)
  # The scripts' shared library stops at a wrong word with one message.
  add_test(NAME tools_lib
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/check-lib
            ${CMAKE_CURRENT_SOURCE_DIR})
  # tools/test fails the run, naming the system, when one fails or runs
  # past its budget.
  add_test(NAME tools_test_systems
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/check-systems
            ${CMAKE_CURRENT_SOURCE_DIR})
  # A release or architecture the table does not name stops a script.
  add_test(NAME unknown_platform_names_refused
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/check-unknown-names
      ${CMAKE_CURRENT_SOURCE_DIR})
endif()
