# The sources of the platform layer and of the game, floor by floor, for the
# game's build and for the fuzz build, which compiles them again with its own
# instrumentation (cmake/Layers.cmake makes a library of each floor).
# ZARNO_ROOT is the source tree's root.
set(ZARNO_RASTER_SOURCES
    System Resources raster/Pixels raster/PixelKernels raster/Bmp raster/Png raster/Text raster/Font
    raster/Pictures raster/KeptDrawings raster/Canvas)
set(ZARNO_TOOLKIT_SOURCES toolkit/Controls toolkit/DefinitionText toolkit/ComponentKinds toolkit/Forms
    toolkit/FormClicks toolkit/FormComposition toolkit/FormLoading)
set(ZARNO_APP_SOURCES app/Application app/ApplicationErrors app/ApplicationTimers app/DensityFactor)
set(ZARNO_MODEL_SOURCES model/Naklad model/Breh model/ZarnoBreh model/Lodka model/ZarnoLodka)
set(ZARNO_SCENE_SOURCES scene/Platno scene/Casovac scene/ZarnoCasovac scene/Zarno)
set(ZARNO_WINDOW_SOURCES window/Unit1 window/Commands window/Game window/Help window/History window/Solver
    window/ScreenReader window/Program)
foreach(floor RASTER TOOLKIT APP)
    list(TRANSFORM ZARNO_${floor}_SOURCES REPLACE "^(.+)$" "${ZARNO_ROOT}/platform/\\1.cpp")
endforeach()
foreach(floor MODEL SCENE WINDOW)
    list(TRANSFORM ZARNO_${floor}_SOURCES REPLACE "^(.+)$" "${ZARNO_ROOT}/\\1.cpp")
endforeach()
# The whole platform layer and the whole game.
set(ZARNO_PLATFORM_SOURCES ${ZARNO_RASTER_SOURCES} ${ZARNO_TOOLKIT_SOURCES} ${ZARNO_APP_SOURCES})
set(ZARNO_GAME_SOURCES ${ZARNO_MODEL_SOURCES} ${ZARNO_SCENE_SOURCES} ${ZARNO_WINDOW_SOURCES})
# The resources of the game, as NAME TYPE FILE triples; ZARNO_FONT_FILE is the typeface.
set(ZARNO_RES ${ZARNO_ROOT}/resources)
# The window shows the 91 x 90 boat of zarno.ico; a backend's folder may name
# another icon file (its backend.cmake's icon) that holds that same image first.
if(NOT ZARNO_ICON_FILE)
    set(ZARNO_ICON_FILE ${ZARNO_RES}/zarno.ico)
endif()
set(ZARNO_RESOURCE_ENTRIES
    POZADIE Bitmap ${ZARNO_RES}/pozadie.bmp
    LODKA Bitmap ${ZARNO_RES}/lodka.bmp
    VLK Bitmap ${ZARNO_RES}/vlk.bmp
    KOZA Bitmap ${ZARNO_RES}/koza.bmp
    KAPUSTA Bitmap ${ZARNO_RES}/kapusta.bmp
    MAINICON Icon ${ZARNO_ICON_FILE}
    ZNOVU RCData ${ZARNO_RES}/znovu.bmp
    TFORM1 RCData ${ZARNO_RES}/Unit1.form
    DEJAVUSANS RCData ${ZARNO_FONT_FILE})
# The pictures painted for dense screens, NAME@2X at twice the size and
# NAME@3X at three times, as PNG: decoded only when the window is shown at that factor.
foreach(picture pozadie lodka vlk koza kapusta znovu)
    string(TOUPPER ${picture} name)
    foreach(factor 2 3)
        list(APPEND ZARNO_RESOURCE_ENTRIES ${name}@${factor}X RCData ${ZARNO_RES}/${picture}@${factor}x.png)
    endforeach()
endforeach()

# Those the build's backend adds (its backend.cmake's resources).
list(APPEND ZARNO_RESOURCE_ENTRIES ${ZARNO_BACKEND_RESOURCES})

# zarno_entries_without(<out> <NAME>): the game's resource entries with the
# named one taken out, for the test builds that miss or replace a resource.
function(zarno_entries_without out name)
    set(result ${ZARNO_RESOURCE_ENTRIES})
    list(FIND result ${name} at)
    math(EXPR slot "${at} % 3")
    if(at LESS 0 OR NOT slot EQUAL 0)
        message(FATAL_ERROR "zarno_entries_without: the game has no resource ${name}")
    endif()
    list(REMOVE_AT result ${at})
    list(REMOVE_AT result ${at})
    list(REMOVE_AT result ${at})
    set(${out} ${result} PARENT_SCOPE)
endfunction()
