# The Debian package: what `cpack -G DEB` in a build folder makes of the
# installed files (scripts/package.sh drives it). The maintainer is a
# placeholder until the project has an address; builds for release set it.
set(HALVORIN_PACKAGE_MAINTAINER "The Halvorin developers <maintainers@halvorin.invalid>"
  CACHE STRING "Maintainer named in the Debian package")

include(GNUInstallDirs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvorin)
set(CPACK_PACKAGE_VENDOR "The Halvorin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Snap windows to halves, thirds and other layouts")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description.txt)
set(CPACK_PACKAGE_CONTACT ${HALVORIN_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HALVORIN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The shared libraries the program links come from dpkg-shlibdeps; what it
# loads or runs by name is listed here: Qt's SVG plugins draw the tray glyphs
# and icons, the xcb platform plugin comes with libqt6gui6, and xdg-open and
# xdg-email open folders and compose crash-report mails.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, xdg-utils")

# Every Debian package carries its copyright and changelog in its doc folder.
set(halvorin_doc ${CMAKE_INSTALL_DATADIR}/doc/halvorin)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -f ${CMAKE_BINARY_DIR}/packaging/changelog)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${halvorin_doc})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${halvorin_doc} RENAME changelog.gz)

include(CPack)
