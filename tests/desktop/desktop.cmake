# One desktop for the tests that need a display, a notification area or a session bus: the CTest
# fixture "desktop" starts Xvfb, trayer and dbus-run-session before the first such test and ends
# them after the last (start.sh, stop.sh; their ids and logs are kept in the build folder).
set(QV_DESKTOP_STATE ${CMAKE_BINARY_DIR}/tests/desktop)
set(QV_DESKTOP_SCRIPTS ${CMAKE_CURRENT_LIST_DIR})
add_test(NAME desktop_start COMMAND ${QV_DESKTOP_SCRIPTS}/start.sh ${QV_DESKTOP_STATE})
add_test(NAME desktop_stop COMMAND ${QV_DESKTOP_SCRIPTS}/stop.sh ${QV_DESKTOP_STATE})
set_tests_properties(desktop_start PROPERTIES FIXTURES_SETUP desktop LABELS desktop TIMEOUT 60)
set_tests_properties(desktop_stop PROPERTIES FIXTURES_CLEANUP desktop LABELS desktop TIMEOUT 60)

# The second desktop, "wmdesktop": a full-HD screen under a window manager (openbox), for the road
# a viewer takes with the remote (focus after a box closes, boxes in front of their window).
set(QV_WMDESKTOP_STATE ${CMAKE_BINARY_DIR}/tests/wmdesktop)
add_test(NAME wmdesktop_start COMMAND ${QV_DESKTOP_SCRIPTS}/start.sh ${QV_WMDESKTOP_STATE} wm)
add_test(NAME wmdesktop_stop COMMAND ${QV_DESKTOP_SCRIPTS}/stop.sh ${QV_WMDESKTOP_STATE})
set_tests_properties(wmdesktop_start PROPERTIES FIXTURES_SETUP wmdesktop LABELS desktop TIMEOUT 60)
set_tests_properties(wmdesktop_stop PROPERTIES FIXTURES_CLEANUP wmdesktop LABELS desktop TIMEOUT 60)

# qv_add_desktop_test(NAME name TEST test [WM] [ARGS ...])
# Runs the program of an offscreen test registered with qv_add_test (in the same folder) once more,
# on the desktop's X server and session bus, with QVPVR_NOTIFICATION_AREA=1 so that it can insist
# on the notification area; with WM, on the window manager's desktop instead, with
# QVPVR_WINDOW_MANAGER=1.
function(qv_add_desktop_test)
  cmake_parse_arguments(T "WM" "NAME;TEST" "ARGS" ${ARGN})
  get_test_property(${T_TEST} ENVIRONMENT _env)
  get_test_property(${T_TEST} TIMEOUT _timeout)
  list(REMOVE_ITEM _env "QT_QPA_PLATFORM=offscreen")
  # libxkbcommon-x11 copies the X server's unterminated names with strndup, which is correct but
  # which AddressSanitizer's strict string checks take for an overflow.
  list(TRANSFORM _env REPLACE "strict_string_checks=1" "strict_string_checks=0")
  if(T_WM)
    set(_fixture wmdesktop)
    set(_state ${QV_WMDESKTOP_STATE})
    list(APPEND _env "QT_QPA_PLATFORM=xcb" "QVPVR_WINDOW_MANAGER=1")
  else()
    set(_fixture desktop)
    set(_state ${QV_DESKTOP_STATE})
    list(APPEND _env "QT_QPA_PLATFORM=xcb" "QVPVR_NOTIFICATION_AREA=1")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${QV_DESKTOP_SCRIPTS}/run.sh ${_state} $<TARGET_FILE:${T_TEST}> ${T_ARGS})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "${_env}"
    TIMEOUT ${_timeout}
    LABELS desktop
    FIXTURES_REQUIRED ${_fixture}
    RESOURCE_LOCK ${_fixture})
endfunction()
