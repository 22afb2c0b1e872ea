# Packages of the game, made by CPack from what `cmake --install` installs:
# what is common here, the kind of package in package.cmake in the folder of
# the build's backend (on Windows a zip holding zarno.exe and its licences, for
# the web a zip of the site, on Linux a Debian package). tools/release makes
# the Windows zip and the Debian package from a clean checkout.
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
    "leave the goat alone with the cabbage nor the wolf with the goat."
    "."
    "A click on a piece puts it into the boat, a click on the boat's cargo puts it"
    "back ashore, a click on the ferryman crosses the river; the keys do the same"
    "(1, 2, 3 load, 0 unloads, Space crosses). H makes a hint's move, the next"
    "one of a shortest way, and every move can be taken back (Ctrl+Z) and made"
    "again (Ctrl+Y). The pictures are painted for dense screens as well, each"
    "move is said to a screen reader, and the texts are in Slovak.")
set(CPACK_PACKAGE_CONTACT "The Žarno authors <maintainers@zarno.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

include(${PROJECT_SOURCE_DIR}/platform/${ZARNO_BACKEND}/package.cmake OPTIONAL)

include(CPack)
