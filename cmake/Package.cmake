# The Debian package: `cmake --build build --target package` makes pod_VERSION_ARCH.deb in the
# build folder from what `cmake --install` installs, under /usr (an install keeps its own
# prefix, /usr/local by default).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pod)
set(CPACK_PACKAGE_VENDOR "${POD_MAINTAINER_NAME}")
set(CPACK_PACKAGE_CONTACT "${POD_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collector of a publisher's photo-of-the-day archive")
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Folders as Debian has them (0755), whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# The long description; its first line, the synopsis, is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[pod collects a publisher's photo-of-the-day web archive onto your own disk.
It walks the publisher's day pages in an embedded browser, records each day's
title and texts in a local SQLite database and downloads each day's photo in
two sizes, with its caption beside it for photo managers.
.
The window reads the collection offline day by day, searches it, shows it as
a gallery, sets a day's photo as the wallpaper and exports lists of photo
addresses; it hides in the system tray and keeps working there.
.
pod --collect does the same without a window; the systemd user timer
pod-collect.timer runs it daily once enabled with
systemctl --user enable --now pod-collect.timer.]=])
# The libraries the programs link, as dpkg-shlibdeps finds them (with the browser's library
# comes its process, libqt6webenginecore6-bin), and what they load at run time: the browser's
# resources and the SQLite driver plugin. Fonts with Chinese letters (the Chinese texts and
# pages) and Qt's own translations are recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webengine6-data, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
# Debian's own touches on the staged files (the manual page compressed, the changelog), and the
# build folder's list of what `cmake --install` installed kept from CPack's own install.
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianManifest.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)
set(CPACK_POD_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_POD_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
configure_file(${PROJECT_SOURCE_DIR}/assets/debian/changelog.in ${CPACK_POD_CHANGELOG} @ONLY)
set(CPACK_POD_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_POD_DOCDIR ${CMAKE_INSTALL_DOCDIR})
include(CPack)
