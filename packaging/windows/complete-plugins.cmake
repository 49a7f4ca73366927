# Install step after windeployqt: every Qt plugin folder the terminal needs must hold a plugin.
# A folder that windeployqt left out is copied (release plugins only) from VT_QT_PLUGINS, the
# plugin folder of the Qt the terminal was built with; a folder still empty fails the install.
#   platforms     the Windows window system
#   styles        the native widget look
#   imageformats  JPEG, GIF, SVG and other images from the network
#   multimedia    the camera back-end
#   position      the location sources
#   tls           HTTPS (Schannel)
set(vt_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(vt_kinds platforms styles imageformats multimedia position tls)

foreach(kind IN LISTS vt_kinds)
  file(GLOB deployed "${vt_root}/plugins/${kind}/*.dll")
  if(deployed)
    continue()
  endif()
  message(STATUS "windeployqt left out the ${kind} plugins: copying them from ${VT_QT_PLUGINS}")
  file(GLOB available "${VT_QT_PLUGINS}/${kind}/*.dll")
  foreach(plugin IN LISTS available)
    # "<name>d.dll" beside "<name>.dll" is the debug build of the same plugin.
    string(REGEX REPLACE "d\\.dll$" ".dll" release "${plugin}")
    if(NOT release STREQUAL plugin AND release IN_LIST available)
      continue()
    endif()
    file(INSTALL "${plugin}" DESTINATION "${vt_root}/plugins/${kind}")
  endforeach()
endforeach()

set(missing "")
foreach(kind IN LISTS vt_kinds)
  file(GLOB deployed "${vt_root}/plugins/${kind}/*.dll")
  if(NOT deployed)
    list(APPEND missing ${kind})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "No Qt plugins for: ${missing} (looked in ${vt_root}/plugins and "
                      "${VT_QT_PLUGINS}). Install those Qt modules for MSVC.")
endif()

