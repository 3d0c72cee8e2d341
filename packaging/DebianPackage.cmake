# The Debian package, made by CPack from the installation above (scripts/package
# builds it): capacity-extender_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME capacity-extender)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Capacity Extender developers")
set(CPACK_PACKAGE_CONTACT "The Capacity Extender developers <developers@capacityextender.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "give a big drive's capacity beyond 128 GiB to a new volume
Old Macs partitioned big drives as if they ended at 128 GiB. Capacity
Extender finds such drives, whose Apple Partition Map ends in free space,
and turns that space into a new Apple_HFS volume reaching to the end of the
drive. It works on drives attached to this machine, on disk images made for
a Mac emulator, and on a demo host, a simulated Mac to try it on.
.
Before a drive's map is replaced, its old map is kept;
capacity-extender-restore-map puts it back.")

# The package is installed under /usr, whatever prefix the build folder was
# configured with. CPack installs with DESTDIR, so the installation sees /usr
# as its prefix, and writes the polkit action and the desktop entry for it.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The libraries the program and its modules link come from
# dpkg-shlibdeps. Qt opens two more kinds of module by itself: its platform
# plugins (to show a window at all) and its image-format plugins (the bundle's
# icons are .icns files).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libicns is opened when a host is made, so the program's links do not name it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libicns1, qt6-qpa-plugins, qt6-image-formats-plugins")
# Real disks need administrator rights, asked for through pkexec (the polkit
# action names the program in the prompt), or through sudo in a terminal. The
# demo host and your own disk images need neither. The window shows Qt's own
# texts (standard buttons) in the program's language with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS sudo)

set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The copyright file and the changelog belong to the package only, not to a
# plain cmake --install.
configure_file(changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
configure_file(DebianDocs.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/DebianDocs.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/DebianDocs.cmake)

include(CPack)
