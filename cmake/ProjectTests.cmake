# project_add_test(NAME <name> SOURCES <files...> [LIBRARIES <targets...>] [LABELS <labels...>]
#                  [TIMEOUT <seconds>] [QML_MODULE <function>])
#
# An in-process Qt Test executable linked with the test harness. QML_MODULE names a
# function of the calling directory that adds a program's QML module to a target, so the
# test loads that program's real module and documents. Tests run under the display that
# ./dev test provides; the label "bench" keeps a test out of ./dev test and in ./dev bench.
# TIMEOUT is ctest's limit in seconds for the whole executable before scaling (see the
# end of this file); the default is generous, since a time-out only ends a test that hangs.
function(project_add_test)
    cmake_parse_arguments(arg "" "NAME;TIMEOUT;QML_MODULE" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    qt_add_executable(${arg_NAME} ${arg_SOURCES})
    set_target_properties(${arg_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${arg_NAME} PRIVATE testharness ${arg_LIBRARIES})
    if(arg_QML_MODULE)
        cmake_language(CALL ${arg_QML_MODULE} ${arg_NAME})
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${arg_NAME})
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 600)
    endif()
    set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    if(arg_LABELS)
        set_tests_properties(${arg_NAME} PROPERTIES LABELS "${arg_LABELS}")
    endif()
endfunction()

# project_add_program_test(NAME <name> PROGRAM <target> ARGS <args...>)
# A black-box test: tests/harness/run_program.sh runs the real executable under the
# display of ./dev test and checks what it shows and how it ends.
function(project_add_program_test)
    cmake_parse_arguments(arg "" "NAME;PROGRAM" "ARGS" ${ARGN})
    add_test(NAME ${arg_NAME}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/harness/run_program.sh $<TARGET_FILE:${arg_PROGRAM}> ${arg_ARGS})
    set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT 300)
endfunction()

# project_add_root_window_test(NAME <name> QML_MODULE <function> TITLE <t> WIDTH <w> HEIGHT <h>
#                              (URL <url> | MODULE <uri> TYPE <type>) [SURFACE_SAMPLES <n>])
# The in-process root window check of tests/harness/tst_rootwindow.cpp for one program.
function(project_add_root_window_test)
    cmake_parse_arguments(arg "" "NAME;QML_MODULE;TITLE;WIDTH;HEIGHT;URL;MODULE;TYPE" "" ${ARGN})
    project_add_test(NAME ${arg_NAME} SOURCES ${PROJECT_SOURCE_DIR}/tests/harness/tst_rootwindow.cpp
        QML_MODULE ${arg_QML_MODULE})
    target_compile_definitions(${arg_NAME} PRIVATE
        ROOT_TITLE="${arg_TITLE}" ROOT_WIDTH=${arg_WIDTH} ROOT_HEIGHT=${arg_HEIGHT})
    if(arg_URL)
        target_compile_definitions(${arg_NAME} PRIVATE ROOT_URL="${arg_URL}")
    else()
        target_compile_definitions(${arg_NAME} PRIVATE ROOT_MODULE="${arg_MODULE}" ROOT_TYPE="${arg_TYPE}")
    endif()
endfunction()

# ctest's per-test time-outs follow DEV_TEST_TIMEOUT_SCALE, the variable that scales the
# waits inside the tests, as ctest runs: see cmake/testtimeouts, the directory the top
# CMakeLists.txt adds after all others.
