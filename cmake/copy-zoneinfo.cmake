# Copies the compiled zone files of a zoneinfo folder (Debian's tzdata) into
# the Windows build's own, each link followed to its file, without the
# folder's tables, its posix/ and right/ copies and its link to the build
# machine's own zone:
#   cmake -DSOURCE=/usr/share/zoneinfo -DDESTINATION=<build>/zoneinfo -P copy-zoneinfo.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE zones RELATIVE "${SOURCE}" "${SOURCE}/*")
file(REMOVE_RECURSE "${DESTINATION}")
set(copied 0)
foreach(zone IN LISTS zones)
  if(zone MATCHES "^(posix|right)/" OR zone MATCHES "\\." OR
     zone MATCHES "^(localtime|posixrules|leapseconds|Factory)$")
    continue()
  endif()
  file(READ "${SOURCE}/${zone}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "545a6966")  # TZif
    continue()
  endif()
  configure_file("${SOURCE}/${zone}" "${DESTINATION}/${zone}" COPYONLY)
  math(EXPR copied "${copied} + 1")
endforeach()
if(copied LESS 300)
  message(FATAL_ERROR "${SOURCE}: only ${copied} zone files (install tzdata)")
endif()
