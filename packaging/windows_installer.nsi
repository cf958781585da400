; The per-user Windows installer: made by the windows_installer target
; (windows_installer.cmake), which passes
;   VERSION    the project's version             PUBLISHER  who makes the tool
;   STAGE      the folder with the zip's files   OUTFILE    the setup program to write
;   PROGRAM_FILES  an include naming the zip's files   ICON  the programs' icon
;   COPYRIGHT  LICENSE's copyright line
; It needs no administrator: everything goes into the user's own programs folder and the
; user's own part of the registry (HKCU). /S installs and uninstalls without a question;
; /NOASSOC leaves .pel files to whatever opens them now.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define APP_NAME "配置工具"
!define APP_KEY "panelcfg"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_KEY}"
!define PROG_ID "panelcfg.site"
!define START_FOLDER "$SMPROGRAMS\${APP_NAME}"

Name "${APP_NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_KEY}"
; A second install (a newer version) goes where the first went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP_NAME} ${VERSION} 安装程序"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\panelcfg.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one a system in neither language gets.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString SecProgramName ${LANG_SIMPCHINESE} "${APP_NAME}（必需）"
LangString SecProgramName ${LANG_ENGLISH} "${APP_NAME} (required)"
LangString SecAssocName ${LANG_SIMPCHINESE} "用${APP_NAME}打开站点配置文件（.pel）"
LangString SecAssocName ${LANG_ENGLISH} "Open site images (.pel) with ${APP_NAME}"
LangString UninstallLink ${LANG_SIMPCHINESE} "卸载${APP_NAME}"
LangString UninstallLink ${LANG_ENGLISH} "Uninstall ${APP_NAME}"
LangString FileTypeName ${LANG_SIMPCHINESE} "${APP_NAME} 站点配置"
LangString FileTypeName ${LANG_ENGLISH} "${APP_NAME} site image"

; The files are those of the portable zip, named one by one (ProgramFiles DO: the macro DO
; for each): the uninstaller removes exactly these, so a site someone kept in the program's
; folder survives it.
!include "${PROGRAM_FILES}"
!macro InstallFile NAME
  File "${STAGE}\${NAME}"
!macroend
!macro RemoveFile NAME
  Delete "$INSTDIR\${NAME}"
!macroend

Section "!$(SecProgramName)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro ProgramFiles InstallFile
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${START_FOLDER}"
  CreateShortcut "${START_FOLDER}\${APP_NAME}.lnk" "$INSTDIR\panelcfg.exe" "" \
      "$INSTDIR\panelcfg.exe" 0
  CreateShortcut "${START_FOLDER}\$(UninstallLink).lnk" "$INSTDIR\uninstall.exe"
  ; Which name the uninstaller's link got: the uninstaller may run in the other language.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "StartMenuUninstallLink" "$(UninstallLink).lnk"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\panelcfg.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "$(SecAssocName)" SecAssociation
  WriteRegStr HKCU "Software\Classes\${PROG_ID}" "" "$(FileTypeName)"
  WriteRegStr HKCU "Software\Classes\${PROG_ID}\DefaultIcon" "" "$INSTDIR\panelcfg.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROG_ID}\shell\open\command" "" \
      '"$INSTDIR\panelcfg.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.pel" "" "${PROG_ID}"
  WriteRegStr HKCU "Software\Classes\.pel\OpenWithProgids" "${PROG_ID}" ""
  ; SHCNE_ASSOCCHANGED: Explorer shows the new icon and opener without a restart.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOASSOC" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecAssociation} 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro ProgramFiles RemoveFile
  Delete "$INSTDIR\uninstall.exe"
  ; Only when nothing else is left in it: a site kept there stays, with its folder.
  RMDir "$INSTDIR"

  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "StartMenuUninstallLink"
  Delete "${START_FOLDER}\${APP_NAME}.lnk"
  ${If} $0 != ""
    Delete "${START_FOLDER}\$0"
  ${EndIf}
  RMDir "${START_FOLDER}"

  ; .pel is given back only where it still names the tool: another program that took it
  ; since keeps it.
  ReadRegStr $0 HKCU "Software\Classes\.pel" ""
  ${If} $0 == "${PROG_ID}"
    DeleteRegValue HKCU "Software\Classes\.pel" ""
  ${EndIf}
  DeleteRegValue HKCU "Software\Classes\.pel\OpenWithProgids" "${PROG_ID}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.pel\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.pel"
  DeleteRegKey HKCU "Software\Classes\${PROG_ID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
