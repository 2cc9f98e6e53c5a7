# project_add_picture_tool(<program> QML_MODULE <function>)
# <program>_picture: tools/pictures/picture.cpp with the program's QML module, for the
# views of the READMEs that the program cannot be started in (./dev pictures).
function(project_add_picture_tool program)
    cmake_parse_arguments(arg "" "QML_MODULE" "" ${ARGN})
    qt_add_executable(${program}_picture ${PROJECT_SOURCE_DIR}/tools/pictures/picture.cpp)
    set_target_properties(${program}_picture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
    target_link_libraries(${program}_picture PRIVATE testharness)
    cmake_language(CALL ${arg_QML_MODULE} ${program}_picture)
endfunction()
