# Starts the terminal, lets the window closer (windowcloser/) close its window once it is shown,
# and checks that the terminal
#   - wrote its version, "Velmora Team terminal <version>", to the debug console,
#   - opened its window at 950 x 750,
#   - registered every back-end (no "Failed to register" line),
#   - ended by itself with exit code 0 once its window was closed.
# Nothing but Qt's own variables is set for the program, with its per-user folders in SCRATCH
# (QT_FORCE_STDERR_LOGGING: on Windows a window application's debug lines go to standard error
# only then).
# CTest runs it on the built terminal, scripts/check-package on the installed one.
#
#   cmake -DTERMINAL=<program> -DPLUGINS=<folder holding generic/> -DVERSION=<version>
#         -DSCRATCH=<empty folder to use> [-DEMULATOR=<runner>] -P closes-with-window.cmake
#
# EMULATOR runs a program of another system (the Windows build's wine-run).
foreach(name TERMINAL PLUGINS VERSION SCRATCH)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${name} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/home" "${SCRATCH}/config" "${SCRATCH}/data" "${SCRATCH}/cache"
                    "${SCRATCH}/tmp")

# A generous limit for a busy machine; the program normally ends within a second or two.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env
          QT_QPA_PLATFORM=offscreen
          "QT_PLUGIN_PATH=${PLUGINS}"
          QT_QPA_GENERIC_PLUGINS=vtwindowcloser
          QT_FORCE_STDERR_LOGGING=1
          "HOME=${SCRATCH}/home"
          "XDG_CONFIG_HOME=${SCRATCH}/config"
          "XDG_DATA_HOME=${SCRATCH}/data"
          "XDG_CACHE_HOME=${SCRATCH}/cache"
          "TMPDIR=${SCRATCH}/tmp"
          ${EMULATOR} "${TERMINAL}"
  TIMEOUT 180
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

set(problems "")
if(NOT output MATCHES "(^|\n)Velmora Team terminal ${VERSION}\r?\n")
  string(APPEND problems "\n  no line \"Velmora Team terminal ${VERSION}\"")
endif()
if(NOT output MATCHES "vtwindowcloser: closing the ([0-9]+x[0-9]+) window")
  string(APPEND problems "\n  the window was never shown")
elseif(NOT CMAKE_MATCH_1 STREQUAL "950x750")
  string(APPEND problems "\n  the window was ${CMAKE_MATCH_1}, not 950x750")
endif()
if(output MATCHES "Failed to register")
  string(APPEND problems "\n  a back-end failed to register")
endif()
if(NOT result STREQUAL "0")
  string(APPEND problems "\n  the program did not end cleanly: ${result}")
endif()

if(problems)
  message(FATAL_ERROR "${TERMINAL}:${problems}\n--- its output:\n${output}")
endif()
message(STATUS "${TERMINAL} ${VERSION}: window opened at 950x750 and closed, exit code 0")
