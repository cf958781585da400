# cmake --build build-win --target windows_installer: the per-user installer
# panelcfg-<version>-setup.exe beside the zip, made by NSIS (Debian: nsis) from the zip's
# own files, so that the installed tool and the portable one are the same.
set(installer_name panelcfg-${PROJECT_VERSION}-setup.exe)
# The zip's files, one by one, for the script's ProgramFiles macro.
set(program_files "")
foreach(file IN LISTS zip_files)
  string(APPEND program_files "  !insertmacro \${DO} \"${file}\"\n")
endforeach()
set(program_files_nsh ${CMAKE_CURRENT_BINARY_DIR}/program_files.nsh)
file(WRITE ${program_files_nsh}.new
     "; Made by CMake from windows_zip.cmake's zip_files.\n!macro ProgramFiles DO\n"
     "${program_files}!macroend\n")
file(COPY_FILE ${program_files_nsh}.new ${program_files_nsh} ONLY_IF_DIFFERENT)
find_program(MAKENSIS_PROGRAM makensis)
if(MAKENSIS_PROGRAM)
  add_custom_target(windows_installer
    COMMAND ${MAKENSIS_PROGRAM} -V2 -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION} -DPUBLISHER=${PANELCFG_VENDOR}
            -DCOPYRIGHT=${PANELCFG_COPYRIGHT} -DSTAGE=${zip_dir}
            -DPROGRAM_FILES=${program_files_nsh}
            -DICON=${PROJECT_SOURCE_DIR}/src/app/windows/panelcfg.ico
            -DOUTFILE=${CMAKE_BINARY_DIR}/${installer_name}
            ${CMAKE_CURRENT_SOURCE_DIR}/windows_installer.nsi
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows_installer.nsi
    BYPRODUCTS ${CMAKE_BINARY_DIR}/${installer_name}
    COMMENT "Making ${installer_name}"
    VERBATIM)
else()
  add_custom_target(windows_installer
    COMMAND ${CMAKE_COMMAND} -E echo
            "makensis is missing: scripts/setup.sh --windows installs nsis"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
# The zip's folder is the installer's source.
add_dependencies(windows_installer windows_zip)
