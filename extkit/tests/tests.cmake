# Tests of the toolkit on its own (included from ../CMakeLists.txt): shader loading with
# includes and line mapping, uniform block layouts, the tile layout of small targets, the
# declared-property mapping and per-object diagnostics.
project_add_test(NAME extkit_shadersource SOURCES tests/tst_shadersource.cpp LIBRARIES Quick3DExtKit NO_RENDERING)
qt_add_resources(extkit_shadersource extkit_shadersource_files PREFIX /shadersource BASE tests/data
    FILES tests/data/includer.frag tests/data/lib/common.glsl)

project_add_test(NAME extkit_uniformlayout SOURCES tests/tst_uniformlayout.cpp LIBRARIES Quick3DExtKit NO_RENDERING)

project_add_test(NAME extkit_tilelayout SOURCES tests/tst_tilelayout.cpp LIBRARIES Quick3DExtKit)

project_add_test(NAME extkit_declaredproperties SOURCES tests/tst_declaredproperties.cpp
    LIBRARIES Quick3DExtKit Qt6::Quick3DPrivate)
qt_add_resources(extkit_declaredproperties extkit_declaredproperties_scene PREFIX /declaredproperties BASE tests/data
    FILES tests/data/ReferencesScene.qml)

project_add_test(NAME extkit_diagnostics SOURCES tests/tst_diagnostics.cpp LIBRARIES Quick3DExtKit NO_RENDERING)

# Colour targets made, rendered into and refused on each backend.
project_add_test(NAME extkit_colortarget SOURCES tests/tst_colortarget.cpp LIBRARIES Quick3DExtKit Qt6::GuiPrivate)
