# What `cmake --install` puts in place on Linux (included by
# cmake/Install.cmake): the binary in games/, its desktop entry, the icons of
# the hicolor theme, the AppStream metainfo, the manual page and, in
# share/doc/zarno, the copyright file in Debian's machine-readable format
# (both licences) and the changelog.
include(GNUInstallDirs)
# Debian keeps games in /usr/games (Debian Policy 11.11).
set(ZARNO_INSTALL_GAMESDIR games CACHE STRING "Where the game's binary goes, under the prefix")

install(TARGETS zarno RUNTIME DESTINATION ${ZARNO_INSTALL_GAMESDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/${ZARNO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/${ZARNO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon in every size painted for it: share/icons/hicolor/<N>x<N>/apps/zarno.png,
# and the drawing it is rendered from as the scalable one.
file(GLOB zarno_icon_sizes CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/resources/icons/hicolor
     ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/*x*)
foreach(size ${zarno_icon_sizes})
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}/apps/zarno.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/art/zarno-icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME zarno.svg)

# The manual page and the changelog, compressed as Debian wants them.
configure_file(${PROJECT_SOURCE_DIR}/dist/linux/zarno.6 ${ZARNO_GENERATED}/zarno.6 @ONLY)
zarno_gzip(${ZARNO_GENERATED}/zarno.6 ${ZARNO_GENERATED}/zarno.6.gz)
zarno_gzip(${PROJECT_SOURCE_DIR}/dist/linux/changelog ${ZARNO_GENERATED}/changelog.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dist/linux/changelog)
install(FILES ${ZARNO_GENERATED}/zarno.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The copyright file: the game under the MIT (Expat) licence, and the font
# the program carries with its own licence, taken from its Debian copyright
# file in the tree.
file(READ ${ZARNO_LICENSE} mit)
string(REGEX REPLACE "^.*\nPermission" "Permission" mit "${mit}")
string(REGEX REPLACE "\n+$" "" mit "${mit}")
string(REGEX REPLACE "\n\n" "\n.\n" mit "${mit}")
string(REPLACE "\n" "\n " mit " ${mit}")
file(READ ${ZARNO_FONT_LICENSE} font)
string(FIND "${font}" "\nFiles: *\n" font_at)
string(FIND "${font}" "\nFiles: debian/*" font_end)
if(font_at LESS 0 OR font_end LESS font_at)
    message(FATAL_ERROR "${ZARNO_FONT_LICENSE}: no paragraph for the font's own files")
endif()
math(EXPR font_at "${font_at} + 10")
math(EXPR font_len "${font_end} - ${font_at}")
string(SUBSTRING "${font}" ${font_at} ${font_len} font)
string(REGEX REPLACE "\n+$" "" font "${font}")
file(WRITE ${ZARNO_GENERATED}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zarno
Upstream-Contact: The Žarno authors <maintainers@zarno.invalid>

Files: *
Copyright: The Žarno authors
License: Expat
Comment: SPDX-License-Identifier: MIT. The code and the artwork.

Files: DejaVuSans.ttf
Comment: The typeface DejaVu Sans, from Debian's fonts-dejavu-core, cut down
 to the characters of Windows-1250 and carried inside /usr/games/zarno.
${font}

License: Expat
${mit}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZARNO_LICENSE} ${ZARNO_FONT_LICENSE})
install(FILES ${ZARNO_GENERATED}/copyright ${ZARNO_GENERATED}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
