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
# The licence by its SPDX name, for the AppStream metainfo: LICENSE's title says which.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../LICENSE licence_title LIMIT_COUNT 1)
if(licence_title STREQUAL "MIT License")
  set(PANELCFG_LICENSE_SPDX MIT)
else()
  message(FATAL_ERROR "LICENSE is \"${licence_title}\": name its SPDX identifier in "
                      "packaging/identity.cmake")
endif()
