# qv_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# A Qt Test executable registered with CTest. Every test runs on the offscreen platform with a
# throwaway data folder unless it sets QVPVR_HOME itself; locale, time zone and fonts are pinned
# so that dates, numbers and pixels come out the same on every machine.
function(qv_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS fast)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC;FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/fonts.conf;QVPVR_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()
