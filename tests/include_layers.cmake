# Checks every include of every file under src/ against the directions the
# layers allow, and fails naming each file and include that goes against
# them. Run as: cmake -DSOURCE_DIR=<src folder> -P include_layers.cmake
#
# Each row names a folder of src/ (or one file, which then takes the place
# of its folder's row) and the folders it may include besides its own. A
# file's own folder is always allowed; a folder of src/ with no row fails.
#
#   appointment_file  the file format: bytes to records            (bottom)
#   console           where text goes and how file text is shown   (bottom)
#   output            where an export's bytes go: a file, a folder (bottom)
#   time_zone         zone files: what a zone's local times mean   (bottom)
#   schedule          which records and rules fall on a day
#   driver            doket's run: today's listing
#   export            doket-export's formats: calendars and agendas
#   platform          implements the interfaces the layers below own
#   programs          the two entry points and their exit statuses  (top)
#
# Only the entry points wire the platform in; no two folders include each
# other.
cmake_minimum_required(VERSION 3.25)

set(layer_rows
  "appointment_file:"
  "console:"
  "output:"
  "time_zone:"
  "schedule:appointment_file,console"
  "driver:appointment_file,console,schedule"
  "export:appointment_file,console,output,schedule,time_zone"
  "platform:appointment_file,console,output,time_zone"
  "programs:appointment_file,console,driver,export,output,platform,schedule,time_zone"
)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

foreach(row IN LISTS layer_rows)
  string(REPLACE ":" ";" parts "${row}")
  list(GET parts 0 key)
  list(LENGTH parts part_count)
  set(allowed "")
  if(part_count GREATER 1)
    list(GET parts 1 allowed_text)
    string(REPLACE "," ";" allowed "${allowed_text}")
  endif()
  set("allowed_from_${key}" "${allowed}")
  if(NOT key MATCHES "/")
    list(APPEND layers "${key}")
  endif()
endforeach()

set(violations 0)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(SORT sources)
foreach(source IN LISTS sources)
  if(NOT source MATCHES "/")
    message(SEND_ERROR "src/${source}: a file outside every folder of the layers")
    math(EXPR violations "${violations} + 1")
    continue()
  endif()
  string(REGEX REPLACE "/.*" "" folder "${source}")
  if(NOT folder IN_LIST layers)
    message(SEND_ERROR "src/${source}: folder ${folder} has no row in the layers table")
    math(EXPR violations "${violations} + 1")
    continue()
  endif()
  if(DEFINED "allowed_from_${source}")
    set(allowed ${allowed_from_${source}})
  else()
    set(allowed ${allowed_from_${folder}})
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(target "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      # System headers; one spelled like a project header is checked too.
      set(target "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "/.*" "" first "${target}")
      if(NOT target MATCHES "/" OR NOT first IN_LIST layers)
        continue()
      endif()
    else()
      message(SEND_ERROR "src/${source}: an include that names no header: ${line}")
      math(EXPR violations "${violations} + 1")
      continue()
    endif()
    string(STRIP "${line}" shown)
    if(NOT target MATCHES "/")
      message(SEND_ERROR "src/${source}: ${shown}: a project header is named by its folder under src/")
      math(EXPR violations "${violations} + 1")
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" to "${target}")
    if(to STREQUAL folder OR to IN_LIST allowed)
      continue()
    endif()
    if(NOT to IN_LIST layers)
      message(SEND_ERROR "src/${source}: ${shown}: ${to} is no folder of the layers")
    else()
      string(REPLACE ";" ", " allowed_shown "${allowed}")
      if(allowed_shown STREQUAL "")
        set(allowed_shown "nothing of the project but its own folder")
      else()
        set(allowed_shown "only ${allowed_shown} and its own folder")
      endif()
      message(SEND_ERROR "src/${source}: ${shown}: ${folder} may include ${allowed_shown}")
    endif()
    math(EXPR violations "${violations} + 1")
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layers")
endif()
