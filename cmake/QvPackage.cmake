# The Debian package: cmake --preset package && cmake --build build-package --target package
# makes build-package/qvpvr_<version>_<arch>.deb (docs/package.md). The package preset installs
# below /usr with the configuration below /etc; any other build folder makes a package for its own
# prefix, which is only good for a look inside.

# The sanitizers' build is for the tests only and packages nothing.
if(QVPVR_SANITIZE)
  return()
endif()

# The menu entry, the icon in the hicolor theme (the logo of the title band, as SVG and drawn at
# the usual sizes), the manual pages and the copyright and change log files.
install(FILES ${PROJECT_SOURCE_DIR}/dist/qvpvrsched.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/artwork/chrome/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME qvpvrsched.svg)
find_package(Qt6 REQUIRED COMPONENTS Svg)
add_executable(qvpvr_render_icon ${PROJECT_SOURCE_DIR}/dist/render_icon.cpp)
target_link_libraries(qvpvr_render_icon PRIVATE Qt6::Gui Qt6::Svg)
set_target_properties(qvpvr_render_icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
set(_icon_sizes 16 22 24 32 48 64 128 256)
set(_icon_pngs)
foreach(_size IN LISTS _icon_sizes)
  list(APPEND _icon_pngs ${CMAKE_BINARY_DIR}/dist/icons/${_size}x${_size}/apps/qvpvrsched.png)
endforeach()
add_custom_command(OUTPUT ${_icon_pngs}
                   COMMAND qvpvr_render_icon ${PROJECT_SOURCE_DIR}/artwork/chrome/logo.svg
                           ${CMAKE_BINARY_DIR}/dist/icons ${_icon_sizes}
                   DEPENDS qvpvr_render_icon ${PROJECT_SOURCE_DIR}/artwork/chrome/logo.svg
                   COMMENT "Drawing the program's icon")
set(_man_pages qvpvrsched qvsched qvsched-options qvtasks qvguide qvtaskd qvtaskd-run)
set(_man_gz)
foreach(_page IN LISTS _man_pages)
  set(_gz ${CMAKE_BINARY_DIR}/dist/man/${_page}.1.gz)
  add_custom_command(OUTPUT ${_gz}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist/man
                     COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/dist/man/${_page}.1 > ${_gz}
                     DEPENDS ${PROJECT_SOURCE_DIR}/dist/man/${_page}.1)
  list(APPEND _man_gz ${_gz})
endforeach()

# The version: the project's, and the commit it was built from.
set(QVPVR_PACKAGE_VERSION ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=8 HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _git)
  if(_git EQUAL 0 AND _commit)
    set(QVPVR_PACKAGE_VERSION "${PROJECT_VERSION}+git${_commit}")
  endif()
endif()
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/dist/changelog
     "qvpvr (${QVPVR_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Built from the project's sources.\n\n"
     " -- The qvpvr developers <qvpvr@users.noreply.github.com>  ${_changelog_date}\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/changelog.gz
                   COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/dist/changelog > ${CMAKE_BINARY_DIR}/dist/changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/dist/changelog)
add_custom_target(qvpvr_dist_files ALL DEPENDS ${_icon_pngs} ${_man_gz} ${CMAKE_BINARY_DIR}/dist/changelog.gz)
foreach(_size IN LISTS _icon_sizes)
  install(FILES ${CMAKE_BINARY_DIR}/dist/icons/${_size}x${_size}/apps/qvpvrsched.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qvpvr)
# The wake alarm of the real-time clock for the group video (docs/wake.md); udev reads the rules
# below /usr/lib (and /lib, where /usr is not merged).
install(FILES ${PROJECT_SOURCE_DIR}/dist/60-qvpvr-wakealarm.rules DESTINATION lib/udev/rules.d)
install(FILES ${PROJECT_SOURCE_DIR}/dist/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME qvpvr)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvpvr)
set(CPACK_PACKAGE_VERSION ${QVPVR_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The qvpvr developers")
set(CPACK_PACKAGE_CONTACT "The qvpvr developers <qvpvr@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TV recording scheduler and recordings library")
set(CPACK_PACKAGE_DESCRIPTION
    "Schedules recordings from a TV capture card (once, daily or weekly), refuses\n"
    "duplicates and overlaps, starts the recordings on time with its task service,\n"
    "and lists, plays, previews, renames, moves and trashes the recorded files in\n"
    "the same window. It can also schedule recordings on another PC of the network.\n"
    "Everything can be driven with a remote control.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plugins of Qt that no binary links, so that the scan above cannot see them: the X platform and
# SQLite for the programme guide. The SVG picture and icon plugins come with libqt6svg6, which
# the scan finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, dvb-tools, v4l-utils, xmltv-util, libcec6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssh-server, avahi-daemon, lirc")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The autostart entry is configuration: an edited one survives an upgrade.
if(IS_ABSOLUTE "${CMAKE_INSTALL_SYSCONFDIR}")
  set(_autostart "${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart/qvtaskd.desktop")
else()
  set(_autostart "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart/qvtaskd.desktop")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/dist/conffiles "${_autostart}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/dist/conffiles ${PROJECT_SOURCE_DIR}/dist/postinst)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
