# tools/platforms for CMake, read as tools/lib.sh's read_table reads it for
# the scripts: a line whose first word is `release` or `arch` is one of the
# table's, its columns separated by blanks; every other line is left alone.
# A release line without its 6 columns or an arch line without its 8 stops
# the configuration, each such line named FILE:LINE, so that no reader
# goes on with a table that the others refuse.
#
# quorval_read_platforms(): sets, in the caller's scope,
#   QUORVAL_PLATFORMS         the table's path;
#   QUORVAL_RELEASES          the release names, in the table's order;
#   QUORVAL_ARCHES            the architecture names, in the table's order;
#   QUORVAL_RELEASE_<NAME>    that release line's columns, as a list;
#   QUORVAL_ARCH_<NAME>       that arch line's columns, as a list.
function(quorval_read_platforms)
  get_filename_component(path
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/platforms ABSOLUTE)
  # Read whole and cut at each newline: a comment's ; or [ would split or
  # join file(STRINGS)' list elements, and the line numbers must hold.
  file(READ ${path} text)
  set(number 0)
  set(releases "")
  set(arches "")
  set(complaints "")
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR next "${end} + 1")
      string(SUBSTRING "${text}" ${next} -1 text)
    endif()
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*(release|arch)([ \t]|$)")
      continue()
    endif()
    set(kind ${CMAKE_MATCH_1})
    if(kind STREQUAL "release")
      set(columns 6)
    else()
      set(columns 8)
    endif()
    string(STRIP "${line}" line)
    string(REGEX REPLACE "[ \t]+" ";" words "${line}")
    list(LENGTH words count)
    if(NOT count EQUAL columns)
      string(APPEND complaints
        "${path}:${number}: a ${kind} line has ${count} columns, not "
        "${columns}\n")
      continue()
    endif()
    list(GET words 1 name)
    if(kind STREQUAL "release")
      list(APPEND releases ${name})
      set(QUORVAL_RELEASE_${name} "${words}" PARENT_SCOPE)
    else()
      list(APPEND arches ${name})
      set(QUORVAL_ARCH_${name} "${words}" PARENT_SCOPE)
    endif()
  endwhile()
  if(NOT complaints STREQUAL "")
    message(FATAL_ERROR "${complaints}tools/platforms is malformed")
  endif()
  set(QUORVAL_PLATFORMS ${path} PARENT_SCOPE)
  set(QUORVAL_RELEASES "${releases}" PARENT_SCOPE)
  set(QUORVAL_ARCHES "${arches}" PARENT_SCOPE)
endfunction()
