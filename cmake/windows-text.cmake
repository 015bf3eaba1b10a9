# cmake -DPAGE=FILE -DOUTPUT=FILE [-DGROFF=groff | -DPYTHON=python3 -DMARKDOWN=tool]
#       -P windows-text.cmake
#
# Writes FILE as a Windows text file: UTF-8 with CR LF line ends. A man page
# (GROFF given) is rendered first, as plain text without overstriking,
# colours or hyphenation, its typographic quotes and dashes as ASCII (`type`
# shows the text in the console's code page, where they are three signs
# each); Markdown (MARKDOWN given: tools/markdown-to-text, which PYTHON runs)
# as plain text wrapped at 79 columns; any other file is taken as it is.
if(MARKDOWN)
  execute_process(COMMAND ${PYTHON} ${MARKDOWN} ${PAGE}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PAGE} could not be rendered as text: ${errors}")
  endif()
elseif(GROFF)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
                          ${GROFF} -man -Tutf8 -P-cbou -rHY=0 ${PAGE}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff could not render ${PAGE}: ${errors}")
  endif()
  foreach(pair "‘;'" "’;'" "“;\"" "”;\"" "‐;-" "−;-" "–;-" "—;--")
    list(GET pair 0 typographic)
    list(GET pair 1 ascii)
    string(REPLACE "${typographic}" "${ascii}" text "${text}")
  endforeach()
else()
  file(READ ${PAGE} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
