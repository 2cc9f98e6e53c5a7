# Test of the scaling (cmake -P): asks ctest for the time-out of one test, declared with
# DECLARED seconds, under several values of DEV_TEST_TIMEOUT_SCALE, and compares it with
# the product computed apart from scale.cmake; a value that is not a positive number must
# be reported and leave the time-out as declared. Variables: CTEST, BUILD, TEST, DECLARED.
foreach(case "2.5;2.5" "10;10" ".5;0.5" ";1" "abc;1" "0;1" "-2;1")
    list(GET case 0 scale)
    list(GET case 1 factor)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEV_TEST_TIMEOUT_SCALE=${scale}
            ${CTEST} --test-dir ${BUILD} -N --show-only=json-v1 -R "^${TEST}$"
        OUTPUT_VARIABLE json ERROR_VARIABLE warnings RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "ctest failed (${rc}) with DEV_TEST_TIMEOUT_SCALE=${scale}: ${warnings}")
    endif()
    string(JSON properties GET "${json}" tests 0 properties)
    string(JSON count LENGTH "${properties}")
    set(timeout)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON name GET "${properties}" ${i} name)
        if(name STREQUAL "TIMEOUT")
            string(JSON timeout GET "${properties}" ${i} value)
        endif()
    endforeach()
    # DECLARED * factor, by floating point outside CMake's integer arithmetic.
    execute_process(COMMAND awk "BEGIN { print ${DECLARED} * ${factor} }" OUTPUT_VARIABLE expected
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT timeout EQUAL expected)
        message(FATAL_ERROR "DEV_TEST_TIMEOUT_SCALE=${scale}: ${TEST} has a time-out of ${timeout} s, expected ${expected} s")
    endif()
    if(NOT factor STREQUAL "1" OR scale STREQUAL "")
        continue()
    endif()
    if(NOT warnings MATCHES "is not a positive number")
        message(FATAL_ERROR "DEV_TEST_TIMEOUT_SCALE=${scale} was refused without a warning")
    endif()
endforeach()
message(STATUS "ctest's time-outs follow DEV_TEST_TIMEOUT_SCALE")
