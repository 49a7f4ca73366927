vt_add_qtest(tst_platform tst_platform.cpp)
vt_add_qtest(tst_fakes tst_fakes.cpp)
vt_add_qtest(tst_logfile tst_logfile.cpp)
vt_add_qtest(tst_simulated tst_simulated.cpp)
target_link_libraries(tst_simulated PRIVATE vtsimulated)

# The terminal itself, started as a user starts it: it opens its window and ends cleanly when
# the window is closed. The window closer is a generic Qt plugin loaded into the unchanged
# program; scripts/check-package runs the same check on the installed package.
add_library(vtwindowcloser MODULE ${VT_TEST_SOURCE_DIR}/windowcloser/windowcloser.cpp)
target_link_libraries(vtwindowcloser PRIVATE Qt6::Gui)
# Qt finds generic plugins in <plugin path>/generic; one folder for every configuration.
set_target_properties(vtwindowcloser PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY "$<1:${VT_TEST_BINARY_DIR}/plugins/generic>")
add_test(NAME terminal_closes_with_its_window
         COMMAND ${CMAKE_COMMAND} -DTERMINAL=$<TARGET_FILE:velmora-terminal>
                 -DPLUGINS=${VT_TEST_BINARY_DIR}/plugins -DVERSION=${PROJECT_VERSION}
                 -DSCRATCH=${VT_TEST_BINARY_DIR}/scratch-terminal
                 "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -P ${VT_TEST_SOURCE_DIR}/closes-with-window.cmake)
set_tests_properties(terminal_closes_with_its_window PROPERTIES TIMEOUT 300)
