; The Windows installer: the window (when the build has one), the command
; line and the sender into one folder that the user can write, because the
; programs keep their settings (fail.ini, result-view.ini) next to
; themselves. No administrator rights are asked for: the default folder,
; C:\Кордава полигон, is the one the window's open dialog starts in, and a
; user may create a folder at the top of the system drive.
;
; Silent for fleet IT:  kordava-polygon-setup.exe /S /D=C:\Кордава полигон
; (/D last and unquoted, even with a blank in it: the installer's own rule).
; The uninstaller removes what the installer wrote and the two settings
; files, never the user's tracks or polygons: a folder that still holds some
; stays.
;
; makensis -INPUTCHARSET UTF8 -DOUTFILE=... -DCLI=... -DSENDER=... -DVERSION=...
;          [-DWINDOW=...]   (installer/CMakeLists.txt passes them)

Unicode true
; The 64-bit stub: the programs are 64-bit, and a 32-bit stub would need a
; 32-bit Windows layer that a 64-bit system may lack.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "Кордава полигон"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KordavaPolygon"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

!include MUI2.nsh
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef WINDOW
  !define MUI_FINISHPAGE_RUN "$INSTDIR\kordava-polygon.exe"
!endif
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section
  ; The start menu of this user alone, as the folder is this user's.
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; Any file that cannot be written (a program still running, a folder the
  ; user cannot write) stops the installer with an error, in silent mode
  ; too, so nothing half-installed is reported as installed.
  SetOverwrite on
  !ifdef WINDOW
    File "/oname=kordava-polygon.exe" "${WINDOW}"
  !endif
  File "/oname=kordava-polygon-cli.exe" "${CLI}"
  File "/oname=kordava-send-track.exe" "${SENDER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  !ifdef WINDOW
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\kordava-polygon.exe" "" "$INSTDIR\kordava-polygon.exe" 0
  !else
    ; Without the window, the command line is the program: a console in its
    ; folder.
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} (командная строка).lnk" "$SYSDIR\cmd.exe" '/k cd /d "$INSTDIR" && kordava-polygon-cli.exe --help'
  !endif
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Удалить ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  ; The entry of the system's list of programs, for this user.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} (командная строка).lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Удалить ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; Each file by name: the folder is also where the user keeps tracks.
  Delete "$INSTDIR\kordava-polygon.exe"
  Delete "$INSTDIR\kordava-polygon-cli.exe"
  Delete "$INSTDIR\kordava-send-track.exe"
  Delete "$INSTDIR\fail.ini"
  Delete "$INSTDIR\result-view.ini"
  ; The uninstaller runs from a copy of itself and returns at once, so its own
  ; file goes last: while it is there, the uninstall is not over.
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty.
  RMDir "$INSTDIR"
SectionEnd
