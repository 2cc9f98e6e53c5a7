# Tests of the fog scene (included from ../CMakeLists.txt, so that they can add the
# program's QML module with duskmere_qml_module).
project_add_root_window_test(NAME duskmere_root_window QML_MODULE duskmere_qml_module
    URL qrc:/Main.qml TITLE Duskmere WIDTH 1200 HEIGHT 720)

# Frame animation, drawer, exported settings and their effect on the scene.
project_add_test(NAME duskmere_scene SOURCES tests/tst_scene.cpp tests/paneaccess.h
    QML_MODULE duskmere_qml_module)
# The room as Main creates it.
project_add_test(NAME duskmere_room SOURCES tests/tst_room.cpp tests/paneaccess.h
    QML_MODULE duskmere_qml_module)
# The fog as drawn: visible at the defaults, gone at density 0, the IES profiles under pinkSpot,
# the lights' shadows in it switched by their shadow boxes.
project_add_test(NAME duskmere_rendering SOURCES tests/tst_rendering.cpp tests/paneaccess.h
    QML_MODULE duskmere_qml_module)
# The grid read back for the fog's shadows.
target_link_libraries(duskmere_rendering PRIVATE Quick3DExtKitTesting)

find_package(Qt6 REQUIRED COMPONENTS Quick3DUtilsPrivate)
# The shipped assets read back (the IES files through the fog library's parser) and the tree
# mesh compared with a fresh run of its generator.
project_add_test(NAME duskmere_assets SOURCES tests/tst_assets.cpp
    LIBRARIES treemesh GloamExtension Qt6::Quick3DUtilsPrivate
    QML_MODULE duskmere_qml_module NO_RENDERING)
target_include_directories(duskmere_assets PRIVATE ${PROJECT_SOURCE_DIR}/extensions/gloam)

# The IES files compared with a fresh run of their generator script.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME duskmere_ies_regenerates
    COMMAND ${CMAKE_COMMAND}
        -DPYTHON=${Python3_EXECUTABLE}
        -DGENERATOR=${PROJECT_SOURCE_DIR}/tools/ies/make_ies.py
        -DSHIPPED=${CMAKE_CURRENT_SOURCE_DIR}/assets
        -DOUT=${CMAKE_CURRENT_BINARY_DIR}/ies_regenerated
        -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/compare_ies.cmake)
