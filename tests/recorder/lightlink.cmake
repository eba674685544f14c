# cmake -DPROGRAM=<qvsched> -P lightlink.cmake
# The recorder's binary loads neither libssh, QtKeychain nor Qt Widgets: a recording needs no
# network, no keyring and no display, and starts with as few libraries as it can.
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE _libraries RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${_rc})")
endif()
if(NOT _libraries MATCHES "libQt6Core")
  message(FATAL_ERROR "ldd listed no Qt Core for ${PROGRAM}:\n${_libraries}")
endif()
foreach(_heavy libssh libqt6keychain libQt6Widgets libQt6Gui)
  if(_libraries MATCHES "${_heavy}")
    message(FATAL_ERROR "${PROGRAM} links ${_heavy}:\n${_libraries}")
  endif()
endforeach()
message(STATUS "${PROGRAM} links Qt Core and no network, keyring or widgets")
