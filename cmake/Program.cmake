# zarno_program(<target> <NAME> <Bitmap|Icon|RCData> <file> ...)
#
# The game's executable on the backend of this build (the library
# zarno_backend, which ZARNO_BACKEND picks), carrying the given resources: the
# program itself and its test builds with a resource left out are all made here.
#
# A backend whose programs carry their resources their own way defines
# zarno_backend_resources(<target> <entries...>) in its folder (platform/win32
# does, for windres; platform/web, whose pictures for dense screens are files
# of the site); without it the resources are embedded
# (zarno_resource_set, <target>_resources). Link options every program of a
# backend needs are the INTERFACE link options of its library. A backend whose
# programs need more than the executable (the page's files beside it) adds
# them in zarno_backend_program(<target>), as platform/web does. Every
# backend's program starts in window/Main.cpp.
function(zarno_program target)
    add_executable(${target} ${ZARNO_ROOT}/window/Main.cpp)
    target_link_libraries(${target} PRIVATE zarno_game zarno_backend)
    if(COMMAND zarno_backend_resources)
        zarno_backend_resources(${target} ${ARGN})
    else()
        zarno_resource_set(${target}_resources ${ARGN})
        target_link_libraries(${target} PRIVATE ${target}_resources)
    endif()
    if(COMMAND zarno_backend_program)
        zarno_backend_program(${target})
    endif()
endfunction()

# zarno_program_without(<target> <NAME>): a test build of the game with the
# resource <NAME> left out, for the harnesses that check how its loss is told.
function(zarno_program_without target name)
    zarno_entries_without(entries ${name})
    zarno_program(${target} ${entries})
endfunction()
