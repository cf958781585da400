# cmake --build build-win --target windows_zip: both programs (without their debugging
# information), the README and the licence in panelcfg-windows-x64.zip. The text files get
# CRLF line ends, which Notepad before Windows 10 1809 needs to show more than one line,
# and the licence the name the About box gives it.
set(zip_name panelcfg-windows-x64)
set(zip_dir ${CMAKE_BINARY_DIR}/${zip_name})
set(to_crlf ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_SOURCE_DIR}/crlf.cmake)
# What the zip's folder holds, as made below; the installer installs and removes exactly these.
set(zip_files panelcfg.exe panelcfg-cli.exe README.txt ${PANELCFG_LICENSE_FILE})
add_custom_target(windows_zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_dir} ${CMAKE_BINARY_DIR}/${zip_name}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_dir}
  COMMAND ${CMAKE_STRIP} --strip-debug -o ${zip_dir}/panelcfg.exe $<TARGET_FILE:panelcfg>
  COMMAND ${CMAKE_STRIP} --strip-debug -o ${zip_dir}/panelcfg-cli.exe
          $<TARGET_FILE:panelcfg-cli>
  COMMAND ${to_crlf} ${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${zip_dir}/README.txt
  COMMAND ${to_crlf} ${PROJECT_SOURCE_DIR}/LICENSE ${zip_dir}/${PANELCFG_LICENSE_FILE}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_name}.zip --format=zip ${zip_name}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS panelcfg panelcfg-cli ${CMAKE_CURRENT_SOURCE_DIR}/crlf.cmake
  BYPRODUCTS ${CMAKE_BINARY_DIR}/${zip_name}.zip
  COMMENT "Packing ${zip_name}.zip"
  VERBATIM)
include(windows_installer.cmake)
