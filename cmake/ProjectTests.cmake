# project_add_test(NAME <name> SOURCES <files...> [LIBRARIES <targets...>] [LABELS <labels...>]
#                  [TIMEOUT <seconds>] [QML_MODULE <function>] [NO_RENDERING])
#
# An in-process Qt Test executable linked with the test harness. QML_MODULE names a
# function of the calling directory that adds a program's QML module to a target, so the
# test loads that program's real module and documents. Tests run under the display that
# ./dev test provides; the label "bench" keeps a test out of ./dev test and in ./dev bench.
#
# A test that renders runs once per rendering backend of the engine, as <name>.opengl and
# <name>.vulkan (labels "opengl" and "vulkan"): the stand-ins and the fog library do their
# own RHI work, where the backends differ (clip space, Y direction of render targets,
# compute). NO_RENDERING marks a test that draws nothing, which runs once as <name>.
# Benchmarks run on OpenGL only, under their plain name, so that their figures stay
# comparable with the ones recorded.
set(PROJECT_RHI_BACKENDS opengl vulkan)

# project_add_backend_tests(<name> <command...>): the test on each backend (see above).
function(project_add_backend_tests name)
    foreach(backend ${PROJECT_RHI_BACKENDS})
        add_test(NAME ${name}.${backend} COMMAND ${ARGN})
        set_tests_properties(${name}.${backend} PROPERTIES
            ENVIRONMENT QSG_RHI_BACKEND=${backend} LABELS ${backend})
    endforeach()
endfunction()

# project_set_test_properties(<name> [RENDERING] TIMEOUT <s> [LABELS <labels...>]):
# the properties of test <name>, or of each of its backend runs.
function(project_set_test_properties name)
    cmake_parse_arguments(arg "RENDERING" "TIMEOUT" "LABELS" ${ARGN})
    set(tests ${name})
    if(arg_RENDERING)
        list(TRANSFORM PROJECT_RHI_BACKENDS PREPEND ${name}. OUTPUT_VARIABLE tests)
    endif()
    foreach(test ${tests})
        set_tests_properties(${test} PROPERTIES TIMEOUT ${arg_TIMEOUT})
        if(arg_LABELS)
            set_property(TEST ${test} APPEND PROPERTY LABELS ${arg_LABELS})
        endif()
    endforeach()
endfunction()

# TIMEOUT is ctest's limit in seconds for the whole executable before scaling (see the
# end of this file); the default is generous, since a time-out only ends a test that hangs.
function(project_add_test)
    cmake_parse_arguments(arg "NO_RENDERING" "NAME;TIMEOUT;QML_MODULE" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    qt_add_executable(${arg_NAME} ${arg_SOURCES})
    set_target_properties(${arg_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${arg_NAME} PRIVATE testharness ${arg_LIBRARIES})
    if(arg_QML_MODULE)
        cmake_language(CALL ${arg_QML_MODULE} ${arg_NAME})
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 600)
    endif()
    if(arg_NO_RENDERING OR "bench" IN_LIST arg_LABELS)
        add_test(NAME ${arg_NAME} COMMAND ${arg_NAME})
        project_set_test_properties(${arg_NAME} TIMEOUT ${arg_TIMEOUT} LABELS ${arg_LABELS})
    else()
        project_add_backend_tests(${arg_NAME} ${arg_NAME})
        project_set_test_properties(${arg_NAME} RENDERING TIMEOUT ${arg_TIMEOUT} LABELS ${arg_LABELS})
    endif()
endfunction()

# project_add_program_test(NAME <name> PROGRAM <target> ARGS <args...>)
# A black-box test: tests/harness/run_program.sh runs the real executable under the
# display of ./dev test and checks what it shows and how it ends. A check of the window's
# frame ("window" ARGS) runs on each backend.
function(project_add_program_test)
    cmake_parse_arguments(arg "" "NAME;PROGRAM" "ARGS" ${ARGN})
    set(command ${PROJECT_SOURCE_DIR}/tests/harness/run_program.sh $<TARGET_FILE:${arg_PROGRAM}> ${arg_ARGS})
    list(GET arg_ARGS 0 mode)
    if(mode STREQUAL "window")
        project_add_backend_tests(${arg_NAME} ${command})
        project_set_test_properties(${arg_NAME} RENDERING TIMEOUT 300)
    else()
        add_test(NAME ${arg_NAME} COMMAND ${command})
        project_set_test_properties(${arg_NAME} TIMEOUT 300)
    endif()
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
