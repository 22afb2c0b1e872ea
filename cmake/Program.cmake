# zarno_program(<target> <NAME> <Bitmap|Icon|RCData> <file> ...)
#
# The game's executable on the backend of this build (the library
# zarno_backend, which ZARNO_BACKEND picks), carrying the given resources: the
# program itself and its test builds with a resource left out are all made here.
#
# A backend whose programs carry their resources their own way defines
# zarno_backend_resources(<target> <entries...>) in its folder (platform/win32
# does, for windres); without it the resources are embedded
# (zarno_resource_set, <target>_resources). Link options every program of a
# backend needs are the INTERFACE link options of its library.
function(zarno_program target)
    add_executable(${target} ${ZARNO_ROOT}/window/Main.cpp)
    target_link_libraries(${target} PRIVATE zarno_game zarno_backend)
    if(COMMAND zarno_backend_resources)
        zarno_backend_resources(${target} ${ARGN})
    else()
        zarno_resource_set(${target}_resources ${ARGN})
        target_link_libraries(${target} PRIVATE ${target}_resources)
    endif()
endfunction()
