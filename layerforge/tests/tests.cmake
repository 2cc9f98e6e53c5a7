# Tests of the deferred-pass program (included from ../CMakeLists.txt, so that they can
# add the program's QML module with layerforge_qml_module).
project_add_root_window_test(NAME layerforge_root_window QML_MODULE layerforge_qml_module
    MODULE Example TYPE Main TITLE Layerforge WIDTH 1280 HEIGHT 720)

find_package(Qt6 REQUIRED COMPONENTS QuickPrivate)

# Main loaded in-process with its animations pinned, plus the test-only documents and
# shaders under qrc:/fixtures/. On both backends: on Vulkan these runs caught the lighting
# quad drawn in the first frame without its G-buffer bindings (see Main.qml).
function(layerforge_scene_test name)
    cmake_parse_arguments(arg "" "" "SOURCES;LABELS" ${ARGN})
    project_add_test(NAME ${name}
        SOURCES ${arg_SOURCES}
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/layerforgescene.h
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/layerforgescene.cpp
        LABELS ${arg_LABELS}
        LIBRARIES Qt6::QuickPrivate
        QML_MODULE layerforge_qml_module)
    qt_add_resources(${name} layerforge_fixtures
        PREFIX /fixtures
        BASE ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures
        FILES
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/GBufferProbe.qml
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/gbuffer_probe.frag
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/ForwardView.qml
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/ForwardScene.qml
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/BenchLights.qml)
endfunction()

layerforge_scene_test(layerforge_gbuffer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_gbuffer.cpp)
layerforge_scene_test(layerforge_passes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_passes.cpp)
layerforge_scene_test(layerforge_forward SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_forward.cpp)
# Deferred against forward frame time with 1, 8 and 32 point lights: ./dev bench layerforge
layerforge_scene_test(layerforge_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/bench_layerforge.cpp
    LABELS bench)
