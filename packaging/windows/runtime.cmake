# What the installed terminal needs beside its program (<prefix>/bin/velmora-terminal.exe) on
# Windows: the one list of it, and the install step that lays it out. Run by `cmake --install`
# (and so by CPack) after the program is in place, with the folders of the Qt and the compiler the
# terminal was built with (set by packaging/CMakeLists.txt).
#
# Every piece below that the install tree does not hold yet is copied from there: the MinGW build
# gets all of them this way; the MSVC build gets most from windeployqt first (which of some Qt 6
# versions leaves out the multimedia back-end) and this step adds what it left out. A piece found
# in neither place fails the install with its name.
#
# The layout is windeployqt's: the Qt libraries and the compiler's runtime beside the program,
# <prefix>/plugins/<kind>/, <prefix>/translations/, and bin/qt.conf pointing Qt at the prefix.

# The Qt libraries the program links (bin/Qt6<name>.dll).
set(vt_qt_libraries Core Gui Widgets Network Multimedia MultimediaWidgets Positioning)

# The Qt plugins it loads (plugins/<kind>/<name>.dll).
set(vt_qt_plugins
    platforms/qwindows              # the Windows window system
    styles/qwindowsvistastyle       # the native look of the widgets
    imageformats/qjpeg              # the camera's photos and the company's images from the
    imageformats/qgif               #   network (PNG is built into Qt)
    imageformats/qico
    imageformats/qwebp
    multimedia/windowsmediaplugin   # the camera (Media Foundation)
    tls/qschannelbackend)           # HTTPS (Schannel)
if(vt_msvc)
  # The location source. Qt for MinGW has none (the Windows one needs MSVC's C++/WinRT): there
  # the terminal finds no position, which only the clock types with location need.
  list(APPEND vt_qt_plugins position/qtposition_winrt)
endif()

# Qt's own Spanish texts (translations/): qt_es.qm loads the module catalogues beside it (the
# terminal looks for it in bin/translations and in the prefix's translations/,
# src/platform/translations.cpp). windeployqt writes one qt_es.qm that holds them all.
set(vt_qt_translations qt_es qtbase_es qtmultimedia_es)

# The compiler's runtime (bin/).
if(vt_msvc)
  set(vt_runtime msvcp140.dll vcruntime140.dll vcruntime140_1.dll)
else()
  set(vt_runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
endif()

# --- The install step ---------------------------------------------------------------------------
# Set by packaging/CMakeLists.txt: vt_msvc, vt_debug_suffix ("d" for Qt's debug libraries),
# vt_qt_bin, vt_qt_plugins_dir, vt_qt_translations_dir (folders of the Qt built against),
# vt_runtime_files (the compiler's runtime libraries, full paths), vt_strip (the strip program,
# used when the install strips).
set(vt_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(vt_missing "")

# Copies `source` into <prefix>/`destination` unless that folder already holds its name.
function(vt_runtime_piece name source destination)
  get_filename_component(file_name "${source}" NAME)
  if(EXISTS "${vt_root}/${destination}/${file_name}")
    return()
  endif()
  if(NOT EXISTS "${source}")
    set(vt_missing "${vt_missing}\n  ${name} (not in ${source})" PARENT_SCOPE)
    return()
  endif()
  file(INSTALL "${source}" DESTINATION "${vt_root}/${destination}")
  if(CMAKE_INSTALL_DO_STRIP AND vt_strip AND file_name MATCHES "\\.dll$")
    execute_process(COMMAND "${vt_strip}" "${vt_root}/${destination}/${file_name}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Could not strip ${vt_root}/${destination}/${file_name}")
    endif()
  endif()
endfunction()

foreach(library IN LISTS vt_qt_libraries)
  vt_runtime_piece("Qt ${library}" "${vt_qt_bin}/Qt6${library}${vt_debug_suffix}.dll" bin)
endforeach()
foreach(plugin IN LISTS vt_qt_plugins)
  get_filename_component(kind "${plugin}" DIRECTORY)
  vt_runtime_piece("the Qt plugin ${plugin}" "${vt_qt_plugins_dir}/${plugin}${vt_debug_suffix}.dll"
                   plugins/${kind})
endforeach()
foreach(catalogue IN LISTS vt_qt_translations)
  vt_runtime_piece("Qt's Spanish texts ${catalogue}"
                   "${vt_qt_translations_dir}/${catalogue}.qm" translations)
endforeach()
foreach(library IN LISTS vt_runtime)
  set(source "")
  foreach(file IN LISTS vt_runtime_files)
    get_filename_component(file_name "${file}" NAME)
    if(file_name STREQUAL library)
      set(source "${file}")
    endif()
  endforeach()
  if(source)
    vt_runtime_piece("the compiler's runtime ${library}" "${source}" bin)
  elseif(NOT EXISTS "${vt_root}/bin/${library}")
    string(APPEND vt_missing "\n  the compiler's runtime ${library} (not among: ${vt_runtime_files})")
  endif()
endforeach()

if(vt_missing)
  message(FATAL_ERROR "The terminal cannot run without:${vt_missing}")
endif()
if(NOT EXISTS "${vt_root}/bin/qt.conf")
  message(FATAL_ERROR "No ${vt_root}/bin/qt.conf: Qt would not find its plugins")
endif()
