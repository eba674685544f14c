# qv_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [PARTS part ...])
# A Qt Test executable registered with CTest. With PARTS, a slow test runs as several CTest entries
# side by side, one per part: a test function, or "function:row" for one row of its data; a check
# entry fails when a function of the executable is in no part. Every test runs on the offscreen platform with a
# throwaway data folder unless it sets QVPVR_HOME itself; locale, time zone and fonts are pinned
# so that dates, numbers and pixels come out the same on every machine.
function(qv_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;PARTS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  set(_entries)
  if(T_PARTS)
    foreach(_part IN LISTS T_PARTS)
      string(REPLACE ":" "_" _suffix "${_part}")
      add_test(NAME ${T_NAME}_${_suffix} COMMAND ${T_NAME} ${_part})
      list(APPEND _entries ${T_NAME}_${_suffix})
    endforeach()
    add_test(NAME ${T_NAME}_parts
             COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:${T_NAME}> "-DPARTS=${T_PARTS}"
                     -P ${PROJECT_SOURCE_DIR}/cmake/QvTestParts.cmake)
    set_tests_properties(${T_NAME}_parts PROPERTIES LABELS fast ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(_entries ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS fast)
  endif()
  set(_env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC;FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/fonts.conf;QVPVR_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QVPVR_WAKEALARM=${CMAKE_BINARY_DIR}/tests/no-rtc/wakealarm;QT_LOGGING_RULES=qt.qpa.*=false")
  # No test reaches the machine's system bus: through it a task service would list the PC on the
  # real network (Avahi) and take real sleep locks. Tests that need a system bus start their own.
  list(APPEND _env "DBUS_SYSTEM_BUS_ADDRESS=unix:path=${CMAKE_BINARY_DIR}/tests/no-system-bus")
  if(QVPVR_SANITIZE)
    # The first finding fails the test, in the test and in every program it starts.
    list(APPEND _env
      # Qt's libraries keep no frame pointers: only the slow unwinder sees through them to the
      # code that allocated, which the suppressions name.
      "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:fast_unwind_on_malloc=0"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  # Slow tests mostly wait: started first, they leave the other lanes to the fast ones.
  set(_cost 0)
  if("slow" IN_LIST T_LABELS)
    set(_cost 1000)
  endif()
  set_tests_properties(${_entries} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    COST ${_cost}
    ENVIRONMENT "${_env}")
endfunction()
