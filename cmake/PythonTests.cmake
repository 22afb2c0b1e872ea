# zarno_python_tests(<prefix> <python> <script> LABEL <label> TIMEOUT <seconds>
#                    TESTS <unittest names...> [ARGS <options...>] [PROPERTIES <more...>])
#
# One ctest per unittest case of a Python test script: <prefix><case> runs
# `<python> <script> <options...> <case>` with the label, the timeout and any
# further test properties (fixtures and the like). The tests' own package,
# harness (tests/harness), is imported from the tests folder: zarno_python_path.
set(zarno_python_path PYTHONPATH=${PROJECT_SOURCE_DIR}/tests)
function(zarno_python_tests prefix python script)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "LABEL;TIMEOUT" "TESTS;ARGS;PROPERTIES")
    foreach(t ${arg_TESTS})
        add_test(NAME ${prefix}${t} COMMAND ${python} ${script} ${arg_ARGS} ${t})
        set_tests_properties(${prefix}${t} PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT}
                             ENVIRONMENT ${zarno_python_path} ${arg_PROPERTIES})
    endforeach()
endfunction()

# zarno_conformance_rows(<var> <case>)
#
# The rows of the shared scenarios (tests/data/scenarios.json, played by
# harness.conformance) as unittest names of a front end's case, <case>.test_<name>,
# named as harness.conformance.slug names them: for zarno_python_tests' TESTS.
function(zarno_conformance_rows var case)
    set(data ${PROJECT_SOURCE_DIR}/tests/data/scenarios.json)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${data})
    file(READ ${data} json)
    string(JSON count LENGTH "${json}" scenarios)
    math(EXPR last "${count} - 1")
    set(rows)
    foreach(i RANGE ${last})
        string(JSON name GET "${json}" scenarios ${i} name)
        string(TOLOWER "${name}" name)
        string(REGEX REPLACE "[^a-z0-9]+" "_" name "${name}")
        string(REGEX REPLACE "^_+|_+$" "" name "${name}")
        list(APPEND rows ${case}.test_${name})
    endforeach()
    set(${var} ${rows} PARENT_SCOPE)
endfunction()
