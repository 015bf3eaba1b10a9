# What a Debian package holds beyond the programs, as Debian policy asks:
# man pages compressed with gzip -9n (no name or time stamp, so the same
# sources give the same bytes), the changelog as changelog.gz (doket is a
# native package: its version has no Debian revision), and the licence as a
# machine-readable copyright file.

find_program(DOKET_GZIP gzip REQUIRED)
set(doc_dir ${CMAKE_INSTALL_DOCDIR})

# The changelog's newest entry is the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${changelog_top}', not with an entry for "
                      "${PROJECT_NAME} ${PROJECT_VERSION}")
endif()

# copyright-format 1.0: the licence's text, each line indented by a space
# and each empty line written as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/debian/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: 2026 The doket authors\n"
  "License: Expat\n"
  "${license_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
             ${PROJECT_SOURCE_DIR}/packaging/changelog)

set(compressed)
foreach(source IN ITEMS doket.1 doket-export.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/debian/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${DOKET_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    COMMENT "Compressing ${source}")
  list(APPEND compressed ${output})
endforeach()
add_custom_target(debian_package_files ALL DEPENDS ${compressed})

install(FILES ${CMAKE_BINARY_DIR}/debian/doket.1.gz ${CMAKE_BINARY_DIR}/debian/doket-export.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz ${CMAKE_BINARY_DIR}/debian/copyright
        DESTINATION ${doc_dir})
