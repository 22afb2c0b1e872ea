# The Linux package (included by cmake/Packaging.cmake): a Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zarno.invalid/")
# The libraries the installed program links to, as dpkg-shlibdeps finds them.
find_program(ZARNO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZARNO_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
if(NOT CPACK_PACKAGING_INSTALL_PREFIX)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
# The package's folders are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The message boxes are zenity's where it is installed, and a screen reader
# reads the game through the accessibility bus of at-spi2-core; the game runs
# without either.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity, at-spi2-core")
# On Wayland the window draws through a GL renderer (SDL loads EGL and the
# Mesa driver at run time, so dpkg-shlibdeps cannot see them), and libdecor
# draws the title bar where the compositor draws none (GNOME's) with its
# cairo plugin. sd-bus (libsystemd0) is loaded at run time too, for the
# accessibility bus.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgl1-mesa-dri, libdecor-0-plugin-1-cairo, libsystemd0")
