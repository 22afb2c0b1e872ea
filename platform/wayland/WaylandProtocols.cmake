# zarno_wayland_protocol_code(<out> <scanner> <xml>...): wayland-scanner's
# client header and code of each protocol file, made at build time in the
# current binary folder (add it to the target's include folders). <out> is set
# to the code files, to compile with the target; they are the scanner's, not
# ours, so their warnings are left to it.
function(zarno_wayland_protocol_code out scanner)
    set(code)
    foreach(xml ${ARGN})
        get_filename_component(name ${xml} NAME_WE)
        add_custom_command(OUTPUT ${name}-client-protocol.h ${name}-protocol.c
            COMMAND ${scanner} client-header ${xml} ${name}-client-protocol.h
            COMMAND ${scanner} private-code ${xml} ${name}-protocol.c
            DEPENDS ${xml} VERBATIM)
        list(APPEND code ${CMAKE_CURRENT_BINARY_DIR}/${name}-protocol.c)
    endforeach()
    set_source_files_properties(${code} PROPERTIES COMPILE_OPTIONS -w)
    set(${out} ${code} PARENT_SCOPE)
endfunction()
