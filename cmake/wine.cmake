# Windows programs built on Linux (preset "mingw") are run by CTest under Wine: every test's
# command goes through <build>/wine-run (cmake/wine-run.in), which also starts the Linux build's
# local service for the tests that need one (tests/support/localservice.py).
find_program(VT_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
find_program(VT_WINESERVER NAMES wineserver PATHS /usr/lib/wine REQUIRED)
find_program(VT_PYTHON NAMES python3 REQUIRED)
set(VT_HOST_SERVICE "${PROJECT_SOURCE_DIR}/build/server/velmora-service" CACHE FILEPATH
    "The local service of a Linux build, for the tests of this build under Wine")

# The folders Windows looks in for the DLLs: Qt's and the MinGW runtime's.
set(vt_wine_path "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(dll_dir "${dll_path}" DIRECTORY)
  get_filename_component(dll_dir "${dll_dir}" REALPATH)
  list(APPEND vt_wine_path "${dll_dir}")
endforeach()
list(TRANSFORM vt_wine_path PREPEND "Z:")
list(JOIN vt_wine_path ";" VT_WINE_PATH)
set(VT_WINE_PREFIX "${PROJECT_BINARY_DIR}/wine")
set(VT_SERVICE_BROKER "${PROJECT_SOURCE_DIR}/tests/support/localservice.py")

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${PROJECT_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_BINARY_DIR}/wine-run")
