# Packages of the game, made by CPack from what `cmake --install` installs:
# on Windows a zip holding zarno.exe, for the web a zip of the site, elsewhere
# a Debian package.
#
#   cmake --build <build> --target package
set(CPACK_PACKAGE_NAME zarno)
set(CPACK_PACKAGE_VENDOR "Zarno")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zarno: the wolf, the goat and the cabbage to ferry across the river")
set(CPACK_PACKAGE_DESCRIPTION "The river-crossing puzzle of the wolf, the goat and the cabbage: a ferryman's boat carries one of them at a time, and the player must never leave the goat alone with the cabbage nor the wolf with the goat. Played with the mouse, in Slovak.")
set(CPACK_PACKAGE_CONTACT "Zarno maintainers <maintainers@zarno.invalid>")
set(CPACK_STRIP_FILES ON)

if(ZARNO_BACKEND STREQUAL "web")
    # The site as one folder-less zip: unpack it onto any static host.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME zarno-${PROJECT_VERSION}-web)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    set(CPACK_STRIP_FILES OFF)
elseif(WIN32)
    # One folder-less zip: unpack anywhere and run zarno.exe.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME zarno-${PROJECT_VERSION}-windows-x64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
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
endif()

include(CPack)
