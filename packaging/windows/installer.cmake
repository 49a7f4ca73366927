# The Windows installer: NSIS through CPack. Included by packaging/CMakeLists.txt on Windows and
# by the check of the installer script on Linux (packaging/windows/check/, scripts/check-installer),
# which packs stand-in files with the same settings.
#
# Two components: the terminal itself (always installed) and "Iniciar con Windows", selected by
# default: a shortcut to the terminal in the all-users Startup folder, so that a branch PC opens
# it again after every restart. A silent install (`/S`), as IT departments roll software out,
# takes the defaults. The uninstaller removes the shortcut with everything else.
#   CPACK_PACKAGE_INSTALL_DIRECTORY, CPACK_PACKAGE_EXECUTABLES, the version and VT_ICON_ICO are
#   set by the including file.
set(CPACK_GENERATOR "NSIS")
# Values reach the NSIS script as written here (its own ${...} and backslashes included).
set(CPACK_VERBATIM_VARIABLES ON)
# A 64-bit installer for a 64-bit program (it also runs under Wine without 32-bit support, which
# the installer check uses), aware of the screen's DPI. CPack has no setting for the target: it
# goes in beside the DPI line, which CPack writes where NSIS takes such settings.
set(CPACK_NSIS_MANIFEST_DPI_AWARE_CODE "ManifestDPIAware true\nTarget amd64-unicode")
set(CPACK_NSIS_PACKAGE_NAME "Velmora Team")
set(CPACK_NSIS_DISPLAY_NAME "Velmora Team")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON "${VT_ICON_ICO}")
set(CPACK_NSIS_MUI_UNIICON "${VT_ICON_ICO}")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\velmora-terminal.exe")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY "bin")
set(CPACK_NSIS_MUI_FINISHPAGE_RUN "velmora-terminal.exe")
# An upgrade, silent too, first runs the installed version's uninstaller silently (the per-user
# store is not the installer's and stays), found under the installer's registry key: a key
# without the version, so that every version finds the one before and the list of installed
# programs keeps one entry. (The installer runs as an administrator: its keys are under HKLM.)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Velmora Team")
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)

set(CPACK_COMPONENTS_ALL terminal startup)
set(CPACK_COMPONENT_TERMINAL_DISPLAY_NAME "Velmora Team")
set(CPACK_COMPONENT_TERMINAL_REQUIRED ON)
set(CPACK_COMPONENT_STARTUP_DISPLAY_NAME "Iniciar con Windows")
set(CPACK_COMPONENT_STARTUP_DESCRIPTION
    "Abre la terminal al iniciar Windows, para todos los usuarios del equipo.")
# The component carries a short note for the PC's administrators (CPack makes no section for a
# component without files); its shortcut is made once the terminal's files are in place. CPack
# names each component's section after the component.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/iniciar-con-windows.txt DESTINATION . COMPONENT startup)
# (The installer already works for all users: it installs under Program Files as an
# administrator.)
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  SectionGetFlags ${startup} $0
  IntOp $0 $0 & ${SF_SELECTED}
  IntCmp $0 0 vt_startup_done
    SetShellVarContext all
    CreateShortCut "$SMSTARTUP\Velmora Team.lnk" "$INSTDIR\bin\velmora-terminal.exe"
  vt_startup_done:
]=])
# A terminal still running holds its program and libraries, which Windows neither replaces nor
# deletes: an upgrade would report success and leave the old program in place. So the installer
# (before it writes any file) and the uninstaller (before it deletes any) first ask the running
# terminal to close, as its window's close button does (taskkill without /F), and wait for it,
# 10 seconds at most.
set(vt_close_terminal [=[
  StrCpy $R9 0
  vt_close_terminal:
    nsExec::Exec '"$SYSDIR\taskkill.exe" /IM velmora-terminal.exe'
    Pop $R8
    StrCmp $R8 "0" 0 vt_terminal_closed
    IntOp $R9 $R9 + 1
    IntCmp $R9 20 vt_terminal_closed
    Sleep 500
    Goto vt_close_terminal
  vt_terminal_closed:
]=])
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "${vt_close_terminal}")
string(CONCAT CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "${vt_close_terminal}" [=[
  SetShellVarContext all
  Delete "$SMSTARTUP\Velmora Team.lnk"
]=])
