# Who makes the tool, as the Debian package, the Windows programs' version information and
# the Windows installer name it: the copyright holder of LICENSE, so that the two never
# differ. PANELCFG_COPYRIGHT is LICENSE's copyright line itself.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../LICENSE identity_lines)
list(FILTER identity_lines INCLUDE REGEX "^Copyright ")
list(GET identity_lines 0 PANELCFG_COPYRIGHT)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" PANELCFG_VENDOR "${PANELCFG_COPYRIGHT}")
if(PANELCFG_VENDOR STREQUAL PANELCFG_COPYRIGHT)
  message(FATAL_ERROR "LICENSE's copyright line names no holder: \"${PANELCFG_COPYRIGHT}\"")
endif()
