# Tests of the glTF inspector (included from ../CMakeLists.txt, so that they can add the
# program's QML module with scenepick_qml_module).

# The scene file's checks (its generator is ../tools/gltf).
gltf_add_scene_checks(NAME scenepick_scene FILE ${CMAKE_CURRENT_SOURCE_DIR}/torus_and_cone.glb)

project_add_root_window_test(NAME scenepick_root_window QML_MODULE scenepick_qml_module
    URL qrc:/main.qml TITLE Scenepick WIDTH 900 HEIGHT 600)

# Where the generator writes its fixtures at build time (below).
set(scenepick_fixture_dir ${CMAKE_CURRENT_BINARY_DIR}/fixtures)

qt_add_library(scenepick_testsupport STATIC tests/paneltesting.h tests/paneltesting.cpp)
target_link_libraries(scenepick_testsupport PUBLIC testharness Qt6::Test Qt6::Quick)
target_include_directories(scenepick_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(scenepick_testsupport PRIVATE FIXTURE_DIR="${scenepick_fixture_dir}")

# The carried scene: load, panel, recolouring, cameras, lights.
project_add_test(NAME scenepick_inspector SOURCES tests/tst_scenepick.cpp
    LIBRARIES scenepick_testsupport QML_MODULE scenepick_qml_module)

# The same main.qml with a carried scene file that cannot be loaded: cut off after its
# JSON chunk's header, or missing.
project_add_test(NAME scenepick_load_truncated SOURCES tests/tst_loadfailure.cpp
    LIBRARIES scenepick_testsupport)
scenepick_qml_module(scenepick_load_truncated SCENE ${CMAKE_CURRENT_SOURCE_DIR}/tests/truncated.glb)
target_compile_definitions(scenepick_load_truncated PRIVATE
    [[EXPECTED_REASON="torus_and_cone.glb: the GLB header gives a length of "]])
project_add_test(NAME scenepick_load_missing SOURCES tests/tst_loadfailure.cpp
    LIBRARIES scenepick_testsupport)
scenepick_qml_module(scenepick_load_missing NO_SCENE)
target_compile_definitions(scenepick_load_missing PRIVATE [[EXPECTED_REASON=":/torus_and_cone.glb: no such file"]])

# The same main.qml with a scene of one light and nothing else (written by the generator
# at build time): no material, no camera.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/light_only.glb
    COMMAND gltf_make_scene --light-only ${CMAKE_CURRENT_BINARY_DIR}/light_only.glb
    DEPENDS gltf_make_scene VERBATIM)
project_add_test(NAME scenepick_light_only SOURCES tests/tst_lightonly.cpp
    LIBRARIES scenepick_testsupport)
scenepick_qml_module(scenepick_light_only SCENE ${CMAKE_CURRENT_BINARY_DIR}/light_only.glb)

# Opening files: names from the file, hostile files refused, .gltf references, a second
# file, Ctrl+O, a drop, the orthographic view.
project_add_test(NAME scenepick_open_files SOURCES tests/tst_openfiles.cpp
    LIBRARIES scenepick_testsupport QML_MODULE scenepick_qml_module)

# Scenes that the generator writes at build time for the viewer's own camera and light:
# without camera and lights at 1 m, 1 mm and 1 km, and one whose panel outgrows the window.
set(scenepick_fixture_files)
foreach(kind bare ring city many-materials animated hierarchy scenes variants findings)
    add_custom_command(OUTPUT ${scenepick_fixture_dir}/${kind}.glb
        COMMAND ${CMAKE_COMMAND} -E make_directory ${scenepick_fixture_dir}
        COMMAND gltf_make_scene --fixture ${kind} ${scenepick_fixture_dir}/${kind}.glb
        DEPENDS gltf_make_scene VERBATIM)
    list(APPEND scenepick_fixture_files ${scenepick_fixture_dir}/${kind}.glb)
endforeach()
add_custom_target(scenepick_fixtures DEPENDS ${scenepick_fixture_files})
# Two of the READMEs' pictures (./dev pictures) show fixtures.
add_dependencies(scenepick_picture scenepick_fixtures)

# scenepick_panel_test(<name> <source> [TIMEOUT <s>]): a test that drives the program's own
# QML module through its panel, with the fixtures above (their folder as FIXTURE_DIR).
function(scenepick_panel_test name source)
    project_add_test(NAME ${name} SOURCES ${source} LIBRARIES scenepick_testsupport
        QML_MODULE scenepick_qml_module ${ARGN})
    add_dependencies(${name} scenepick_fixtures)
    target_compile_definitions(${name} PRIVATE FIXTURE_DIR="${scenepick_fixture_dir}")
endfunction()

# Files without camera or lights framed and lit; the viewer camera's mouse and key; the
# panel scrolling to the end of a long file. Many files opened one after another: a
# saturated machine took 550-610 s, so its limit is three times the default.
scenepick_panel_test(scenepick_viewer tests/tst_viewer.cpp TIMEOUT 1800)

# The file's animations through the panel: list, play, pause, loop, the time slider.
scenepick_panel_test(scenepick_animations tests/tst_animations.cpp)

# The statistics section: opened by its title, the figures of the carried scene and a fixture.
scenepick_panel_test(scenepick_statistics tests/tst_statistics.cpp)

# The node tree: expanded and collapsed, nodes hidden in the view, picked in the view and
# highlighted by a material, the selected node's transform, scenes of thousands of nodes
# (over 300 s on a saturated machine: three times the default limit).
scenepick_panel_test(scenepick_node_tree tests/tst_nodetree.cpp TIMEOUT 1800)

# The validation report: its counts, findings with their places, opened and closed.
scenepick_panel_test(scenepick_validation tests/tst_validation.cpp)

# Scenes and material variants chosen in the panel, the copies the loader reads for them,
# and hostile choices.
scenepick_panel_test(scenepick_choices tests/tst_choices.cpp)
