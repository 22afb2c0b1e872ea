# What `cmake --install` puts in place, and so what the packages hold: the
# rules of the build's backend, in its folder's install.cmake, with the
# helpers below (a backend without one installs nothing, or, as the page does,
# says it in its CMakeLists.txt).
set(ZARNO_APP_ID invalid.zarno.Zarno)
set(ZARNO_GENERATED ${PROJECT_BINARY_DIR}/dist)
set(ZARNO_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(ZARNO_FONT_LICENSE ${PROJECT_SOURCE_DIR}/resources/DejaVu-LICENSE)

# zarno_crlf(<input> <output>): a copy of a text file with CR LF line ends.
function(zarno_crlf input output)
    file(READ ${input} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${output} "${text}")
endfunction()

# zarno_gzip(<input> <output>): gzip -9n, the way Debian compresses
# documentation: no name nor time stamp in the header.
function(zarno_gzip input output)
    execute_process(COMMAND gzip -9nc ${input} OUTPUT_FILE ${output} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${input}: ${failed}")
    endif()
endfunction()

include(${PROJECT_SOURCE_DIR}/platform/${ZARNO_BACKEND}/install.cmake OPTIONAL)
