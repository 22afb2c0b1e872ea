# What `cmake --install` puts in place for the Linux (SDL) program: the binary,
# its freedesktop desktop entry, the icons of the hicolor theme and the
# AppStream metainfo. The Windows build installs its own executable.
if(NOT ZARNO_BACKEND STREQUAL "sdl")
    return()
endif()
include(GNUInstallDirs)

set(ZARNO_APP_ID invalid.zarno.Zarno)
install(TARGETS zarno RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/${ZARNO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/${ZARNO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon in every size painted for it: share/icons/hicolor/<N>x<N>/apps/zarno.png.
file(GLOB zarno_icon_sizes CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/resources/icons/hicolor
     ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/*x*)
foreach(size ${zarno_icon_sizes})
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}/apps/zarno.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
