# Writes the table of Windows zone names to IANA zone names that the
# Windows build reads where the system has no mapping of its own: each
# Windows zone's zone for the world (territory 001) in CLDR's
# windowsZones.xml, as lines of C++ initializers.
#   cmake -DSOURCE=windowsZones.xml -DOUTPUT=windows_zone_names.inc -P windows-zone-names.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${SOURCE}" lines REGEX "territory=\"001\"")
set(table "// Made from ${SOURCE} by cmake/windows-zone-names.cmake.\n")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "other=\"([^\"]+)\" territory=\"001\" type=\"([A-Za-z0-9_/+-]+)\"")
    string(APPEND table "{L\"${CMAKE_MATCH_1}\", \"${CMAKE_MATCH_2}\"},\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count LESS 100)
  message(FATAL_ERROR "${SOURCE}: only ${count} zones for the world")
endif()
file(WRITE "${OUTPUT}.new" "${table}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
