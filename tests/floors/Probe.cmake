# cmake -DCOMPILER=<c++> -DINCLUDES=<dir;...> -DOWN=<header> -DABOVE=<header> -DWORK=<folder> -P Probe.cmake
#
# Compiles a file that includes OWN and one that includes ABOVE, on the
# include paths INCLUDES alone: passes when the first compiles and the second
# fails because ABOVE is not to be found there.
file(MAKE_DIRECTORY ${WORK})
set(flags -std=c++20 -fsyntax-only)
foreach(dir ${INCLUDES})
    list(APPEND flags -I${dir})
endforeach()

function(probe header out_result out_output)
    set(file ${WORK}/${out_result}.cpp)
    file(WRITE ${file} "#include \"${header}\"\n")
    execute_process(COMMAND ${COMPILER} ${flags} ${file}
        WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${out_result} ${result} PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

probe(${OWN} own own_output)
if(NOT own EQUAL 0)
    message(FATAL_ERROR "${OWN} does not compile on its own floor's paths (${INCLUDES}):\n${own_output}")
endif()
probe(${ABOVE} above above_output)
if(above EQUAL 0)
    message(FATAL_ERROR "${ABOVE} compiles on the paths of a floor below it (${INCLUDES})")
endif()
string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${ABOVE}")
if(NOT above_output MATCHES "${pattern}: No such file or directory")
    message(FATAL_ERROR "${ABOVE} fails on a floor below it, but not for want of the header:\n${above_output}")
endif()
message(STATUS "${OWN} compiles, ${ABOVE} is not to be found")
