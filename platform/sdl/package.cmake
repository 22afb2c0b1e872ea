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
# Depends: only what the program cannot start without, the libraries it links
# to, as dpkg-shlibdeps finds them (the Wayland window draws into shared
# memory: no GL, no EGL), and libsystemd0, whose sd-bus the screen reader's
# side loads by name at run time (platform/atspi/SdBus.cpp), where
# dpkg-shlibdeps cannot see it. Recommends: what one way of the program uses,
# without which it still starts and plays: zenity for the message boxes (else
# SDL's own), at-spi2-core, the accessibility bus through which a screen
# reader reads the game (else nothing is read), libdecor's cairo plugin for
# the title bar where the compositor draws none (GNOME's), which libdecor
# loads at run time. One a line, for the merges.
set(zarno_recommends
    zenity
    at-spi2-core
    libdecor-0-plugin-1-cairo
)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS ${zarno_recommends})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsystemd0")
# Without dpkg-shlibdeps, the libraries the Wayland window links named here.
if(NOT ZARNO_DPKG_SHLIBDEPS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libwayland-client0, libwayland-cursor0, libxkbcommon0, libdecor-0-0")
endif()
