# Sets QUORVAL_VERSION (e.g. 0.1.0) and QUORVAL_DATE (YYYY-MM-DD) from the
# first entry of debian/changelog, and reconfigures when that file changes.
set(QUORVAL_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${QUORVAL_CHANGELOG})
file(STRINGS ${QUORVAL_CHANGELOG} QUORVAL_CHANGELOG_HEAD
  REGEX "^quorval \\(|^ -- " LIMIT_COUNT 2)
list(GET QUORVAL_CHANGELOG_HEAD 0 QUORVAL_CHANGELOG_TITLE)
if(NOT QUORVAL_CHANGELOG_TITLE MATCHES "^quorval \\(([0-9]+\\.[0-9]+\\.[0-9]+)")
  message(FATAL_ERROR "no version in ${QUORVAL_CHANGELOG}")
endif()
set(QUORVAL_VERSION ${CMAKE_MATCH_1})

# The trailer line's date, e.g. "Tue, 15 Dec 2026 09:00:00 +0000".
list(GET QUORVAL_CHANGELOG_HEAD 1 QUORVAL_CHANGELOG_TRAILER)
if(NOT QUORVAL_CHANGELOG_TRAILER MATCHES
   ", ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "no date in ${QUORVAL_CHANGELOG}")
endif()
set(QUORVAL_DAY ${CMAKE_MATCH_1})
set(QUORVAL_YEAR ${CMAKE_MATCH_3})
set(QUORVAL_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND QUORVAL_MONTHS ${CMAKE_MATCH_2} QUORVAL_MONTH)
if(QUORVAL_MONTH LESS 0)
  message(FATAL_ERROR "no month in ${QUORVAL_CHANGELOG}")
endif()
math(EXPR QUORVAL_MONTH "${QUORVAL_MONTH} + 1")
foreach(part IN ITEMS QUORVAL_MONTH QUORVAL_DAY)
  if(${part} LESS 10)
    string(PREPEND ${part} 0)
    string(REGEX REPLACE "^00" "0" ${part} ${${part}})
  endif()
endforeach()
set(QUORVAL_DATE ${QUORVAL_YEAR}-${QUORVAL_MONTH}-${QUORVAL_DAY})
