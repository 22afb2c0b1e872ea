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
# The message boxes are zenity's where it is installed, and what the game
# says reaches a screen reader through speech-dispatcher; the game runs
# without either.
# libdecor draws the title bar where the compositor draws none (GNOME's)
# with its cairo plugin, which it loads at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity, speech-dispatcher, libdecor-0-plugin-1-cairo")
# The Wayland window draws into shared memory (no GL, no EGL): the libraries
# it links (libwayland-client0, libwayland-cursor0, libxkbcommon0,
# libdecor-0-0) are found by dpkg-shlibdeps with the rest, named here where it is missing.
if(NOT ZARNO_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libwayland-client0, libwayland-cursor0, libxkbcommon0, libdecor-0-0")
endif()
