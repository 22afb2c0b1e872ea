# Packages of the game, made by CPack from what `cmake --install` installs:
# on Windows a zip holding zarno.exe and its licences, for the web a zip of
# the site, elsewhere a Debian package. tools/release makes the Windows zip
# and the Debian package from a clean checkout.
#
#   cmake --build <build> --target package
#
# Built twice from one commit, a package has the same bytes: with
# SOURCE_DATE_EPOCH set (tools/release takes the last commit's time), CPack
# gives every file in it that time.
set(CPACK_PACKAGE_NAME zarno)
set(CPACK_PACKAGE_VENDOR "The Žarno authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wolf, goat and cabbage to ferry across the river")
# In lines Debian's tools show as they are: at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "The river-crossing puzzle of the wolf, the goat and the cabbage: a"
    "ferryman's boat carries one of them at a time, and the player must never"
    "leave the goat alone with the cabbage nor the wolf with the goat. Played"
    "with the mouse, in Slovak.")
set(CPACK_PACKAGE_CONTACT "The Žarno authors <maintainers@zarno.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(ZARNO_BACKEND STREQUAL "web")
    # The site as one folder-less zip: unpack it onto any static host.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME zarno-${PROJECT_VERSION}-web)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    set(CPACK_STRIP_FILES OFF)
elseif(WIN32)
    # A zip of one folder, zarno-VERSION-windows-x64: unpack anywhere and
    # run zarno.exe in it.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME zarno-${PROJECT_VERSION}-windows-x64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    # A Release link strips zarno.exe itself; binutils' strip would write a
    # time stamp into its PE header, so it runs only on the other builds.
    if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
        set(CPACK_STRIP_FILES OFF)
    endif()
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
    # The package's folders are 0755 whatever the umask of the build.
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

include(CPack)
