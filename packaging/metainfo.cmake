# The AppStream metainfo: the template's releases from the change log, the
# binaries it provides from the programs that are built, and the screenshot
# when the build says where it is published.
set(TILEDIT_SCREENSHOT_URL "" CACHE STRING
    "The web address of docs/editor.png, for the software centres' screenshot")

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog)
set(RELEASES "")
foreach(line IN LISTS changelog)
  if(line MATCHES "^tiledit \\(([^)]+)\\)")
    set(version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    math(EXPR day "${CMAKE_MATCH_1}")
    string(APPEND RELEASES "    <release version=\"${version}\" date=\"${CMAKE_MATCH_3}-")
    if(month LESS 10)
      string(APPEND RELEASES "0")
    endif()
    string(APPEND RELEASES "${month}-")
    if(day LESS 10)
      string(APPEND RELEASES "0")
    endif()
    string(APPEND RELEASES "${day}\"/>\n")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)

set(PROVIDES "")
foreach(program ${TILEDIT_PROGRAMS})
  if(TARGET ${program})
    string(APPEND PROVIDES "    <binary>${program}</binary>\n")
  endif()
endforeach()
foreach(type ${TILEDIT_MIME_TYPES})
  string(APPEND PROVIDES "    <mediatype>${type}</mediatype>\n")
endforeach()

set(SCREENSHOTS "")
if(TILEDIT_SCREENSHOT_URL)
  string(CONCAT SCREENSHOTS
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>A tile magnified, at its real size and in the 3×3 preview</caption>\n"
    "      <image type=\"source\" width=\"960\" height=\"720\">${TILEDIT_SCREENSHOT_URL}</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()

set(METAINFO_FILE ${CMAKE_BINARY_DIR}/packaging/${TILEDIT_APP_ID}.metainfo.xml)
configure_file(${CMAKE_CURRENT_LIST_DIR}/metainfo.xml.in ${METAINFO_FILE} @ONLY)
