; The Windows setup program: chronalt.exe and its time engine under Program
; Files, a Start-menu folder with the program and its uninstaller, and the
; uninstaller beside the program. Nothing else is written: no registry keys,
; no settings (the program keeps none of its own).
;
; Built by the build (packaging/windows/CMakeLists.txt), which defines
; VERSION (3.5.0.0), SHORT_VERSION (3.5), PROGRAM, ENGINE, ICON and OUTFILE.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

Name "Chronalt"
Caption "Chronalt ${SHORT_VERSION} Setup"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES\Chronalt"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Chronalt"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Chronalt ${SHORT_VERSION} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 The Chronalt developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The Start menu of every user, as the program is installed for all of them.
Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Chronalt"
  SetOutPath "$INSTDIR"
  File "/oname=chronalt.exe" "${PROGRAM}"
  File "/oname=netclockengine.dll" "${ENGINE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Chronalt"
  CreateShortcut "$SMPROGRAMS\Chronalt\Chronalt.lnk" "$INSTDIR\chronalt.exe"
  CreateShortcut "$SMPROGRAMS\Chronalt\Uninstall Chronalt.lnk" "$INSTDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Chronalt\Chronalt.lnk"
  Delete "$SMPROGRAMS\Chronalt\Uninstall Chronalt.lnk"
  RMDir "$SMPROGRAMS\Chronalt"
  Delete "$INSTDIR\chronalt.exe"
  Delete "$INSTDIR\netclockengine.dll"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever else the user put there stays.
  RMDir "$INSTDIR"
SectionEnd
