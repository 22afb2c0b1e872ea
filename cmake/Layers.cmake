# The floors of the house, each a library of its own that sees only itself
# and the floors below it:
#
#   zarno_window    window/                 the main window, its commands, the game being played
#   zarno_scene     scene/                  the drawing surface, the scene, the timer stepper
#   zarno_model     model/                  the pieces, the banks, the boat (and the scene's
#                                           surface scene/Platno.h, on which they draw themselves)
#   zarno_app       platform/app/           the application and its loop
#   zarno_toolkit   platform/toolkit/       the components and the form, with the seam platform/Backend.h
#   zarno_raster    platform/raster/        pixels, pictures, canvas, decoders, type (with
#                                           platform/System.h and platform/Resources.h under them)
#
# and beside them zarno_platform, the whole of platform/ for the backends
# (platform/<name>/, which see every room of platform/ and nothing of the game).
#
# Includes are written from the source root ("platform/raster/Pixels.h"), but
# the root is on no include path: each floor's sources see a folder of the
# build, <build>/floors/<floor>, that holds links to the rooms they may use
# and nothing else, so that an upward include names a file that is not there
# and fails to build (tests/floors checks that it does).
#
# ZARNO_ROOT is the source root; ZARNO_STB_INCLUDE_DIR holds stb_truetype.h.

# What each floor's folder holds, relative to the source root: its own room
# and those of the floors below it.
set(ZARNO_FLOOR_raster platform/System.h platform/Resources.h platform/raster)
set(ZARNO_FLOOR_toolkit ${ZARNO_FLOOR_raster} platform/Backend.h platform/toolkit)
set(ZARNO_FLOOR_app ${ZARNO_FLOOR_toolkit} platform/app)
set(ZARNO_FLOOR_model ${ZARNO_FLOOR_app} model scene/Platno.h)
set(ZARNO_FLOOR_scene ${ZARNO_FLOOR_app} model scene)
set(ZARNO_FLOOR_window ${ZARNO_FLOOR_app} model scene window)
set(ZARNO_FLOOR_platform platform)
set(ZARNO_FLOORS raster toolkit app model scene window)

# zarno_floor_folder(<floor>): makes <build>/floors/<floor> with a link to
# each path its list names (a file or a whole folder of the source tree).
function(zarno_floor_folder floor)
    set(folder ${CMAKE_BINARY_DIR}/floors/${floor})
    foreach(path ${ZARNO_FLOOR_${floor}})
        set(link ${folder}/${path})
        get_filename_component(parent ${link} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        if(IS_SYMLINK ${link})
            file(REMOVE ${link})
        endif()
        file(CREATE_LINK ${ZARNO_ROOT}/${path} ${link} SYMBOLIC)
    endforeach()
endfunction()

# zarno_floors(): the libraries of the floors and zarno_platform; the game as
# a whole is zarno_game (the window's floor, which brings all below it).
function(zarno_floors)
    set(below "")
    foreach(floor ${ZARNO_FLOORS} platform)
        zarno_floor_folder(${floor})
    endforeach()
    foreach(floor ${ZARNO_FLOORS})
        string(TOUPPER ${floor} upper)
        add_library(zarno_${floor} STATIC ${ZARNO_${upper}_SOURCES})
        target_include_directories(zarno_${floor} PUBLIC ${CMAKE_BINARY_DIR}/floors/${floor})
        if(below)
            target_link_libraries(zarno_${floor} PUBLIC zarno_${below})
        endif()
        set(below ${floor})
    endforeach()
    target_include_directories(zarno_raster SYSTEM PRIVATE ${ZARNO_STB_INCLUDE_DIR})
    # The backends' view: every room of platform/, on the application's floor.
    add_library(zarno_platform INTERFACE)
    target_include_directories(zarno_platform INTERFACE ${CMAKE_BINARY_DIR}/floors/platform)
    target_link_libraries(zarno_platform INTERFACE zarno_app)
    add_library(zarno_game ALIAS zarno_window)
endfunction()
