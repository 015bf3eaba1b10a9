# cmake -DHEADER=exit_status.h -DPAGE=program.1 -P man_page_exit_status.cmake
#
# Checks a man page's EXIT STATUS section against the exit statuses the
# programs are built with: the page has one such section, it has an entry
# for every constant of HEADER under that constant's value, and no entry for
# a value that is no constant. Each entry must also say what its constant
# means (the phrases below), so that two statuses swapped in the page, or a
# number written for the wrong case, fail as a missing one does.
cmake_minimum_required(VERSION 3.25)

# What each constant's entry says, in either page: a regular expression,
# matched against the entry's text in lower case with the roff markup taken
# out. A constant added to the header needs a row here.
set(meaning_exit_ok "ran to its end|is complete")
set(meaning_exit_usage "usage")
set(meaning_exit_bad_file "not an appointment file")
set(meaning_exit_write_error "could not be written")
set(meaning_exit_no_resources "memory")
set(meaning_exit_not_opened "could not be opened")

set(failures "")
macro(fail message)
  string(APPEND failures "  ${message}\n")
endmacro()

# The constants: each "name = value" of the header.
file(STRINGS ${HEADER} constant_lines REGEX "^[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*[0-9]+")
set(constants "")
foreach(line IN LISTS constant_lines)
  string(REGEX MATCH "^[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*=[ \t]*([0-9]+)" _ "${line}")
  list(APPEND constants ${CMAKE_MATCH_1})
  set(value_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
if(NOT constants)
  message(FATAL_ERROR "${HEADER}: no exit status constants (lines such as 'exit_ok = 0,') found")
endif()

# The page's EXIT STATUS sections, and the entries of the one there should
# be: each ".TP" followed by ".B number", then its text up to the next
# ".TP" or section.
file(STRINGS ${PAGE} page_lines)
set(sections 0)
set(in_section FALSE)
set(entry "")
set(expect_number FALSE)
set(numbers "")
foreach(line IN LISTS page_lines)
  if(line MATCHES "^\\.SH")
    set(in_section FALSE)
    set(entry "")
    if(line MATCHES "^\\.SH +\"?EXIT STATUS\"?$")
      math(EXPR sections "${sections} + 1")
      set(in_section TRUE)
    endif()
  elseif(in_section AND line MATCHES "^\\.TP")
    set(expect_number TRUE)
    set(entry "")
  elseif(in_section AND expect_number)
    set(expect_number FALSE)
    if(line MATCHES "^\\.B +([0-9]+)$")
      set(entry ${CMAKE_MATCH_1})
      if(entry IN_LIST numbers)
        fail("status ${entry} has two entries")
      endif()
      list(APPEND numbers ${entry})
      set(text_of_${entry} "")
    else()
      fail("an entry's tag is not a status number: '${line}'")
    endif()
  elseif(in_section AND NOT entry STREQUAL "")
    # The text without its macro names, escapes and quotes.
    string(REGEX REPLACE "^\\.[A-Za-z]+ ?" "" text "${line}")
    string(REGEX REPLACE "\\\\[-e]" "-" text "${text}")
    string(REGEX REPLACE "\\\\(\\([a-z][a-z]|c|&)" "" text "${text}")
    string(REPLACE "\"" "" text "${text}")
    string(TOLOWER "${text}" text)
    string(APPEND text_of_${entry} " ${text}")
  endif()
endforeach()

if(NOT sections EQUAL 1)
  fail("${sections} EXIT STATUS sections, not 1")
endif()
set(values "")
foreach(constant IN LISTS constants)
  set(value ${value_of_${constant}})
  list(APPEND values ${value})
  if(NOT value IN_LIST numbers)
    fail("${constant} (${value}) has no entry")
  elseif(NOT DEFINED meaning_${constant})
    fail("${constant} (${value}): this check does not know what its entry should say")
  elseif(NOT text_of_${value} MATCHES "${meaning_${constant}}")
    fail("the entry for ${value} does not say what ${constant} means ('${meaning_${constant}}'):${text_of_${value}}")
  endif()
endforeach()
foreach(number IN LISTS numbers)
  if(NOT number IN_LIST values)
    fail("status ${number} has an entry but no constant in ${HEADER}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${PAGE}: its EXIT STATUS does not match ${HEADER}:\n${failures}")
endif()
list(JOIN numbers ", " listed)
message(STATUS "${PAGE}: statuses ${listed}, as ${HEADER} has them")
