# Tests of the stand-in library (included from ../CMakeLists.txt): rendered and read back
# under the test display.
project_add_test(NAME compat_quadtextureprovider
    SOURCES tests/tst_quadtextureprovider.cpp
    LIBRARIES Quick3DExtKitTesting)
project_link_registering_libraries(compat_quadtextureprovider Quick3DCompat)

project_add_test(NAME compat_skymaterial
    SOURCES tests/tst_skymaterial.cpp tests/skyreference.h
    LIBRARIES Quick3DExtKitTesting)
project_link_registering_libraries(compat_skymaterial Quick3DCompat)
qt_add_resources(compat_skymaterial "skyscene" PREFIX /skytest BASE tests/data
    FILES tests/data/SkyScene.qml tests/data/directionsky.frag tests/data/skycommon.glsl tests/data/table.frag
          tests/data/passthrough.frag)

# SceneQuery on a scene loaded by RuntimeLoader.
project_add_test(NAME compat_scenequery SOURCES tests/tst_scenequery.cpp
    LIBRARIES Qt6::Quick3D NO_RENDERING)
project_link_registering_libraries(compat_scenequery Quick3DCompat)

# The pairing of a loaded scene with its file, on a scene file of the tests' own.
project_add_test(NAME compat_gltfpairing SOURCES tests/tst_gltfpairing.cpp
    LIBRARIES Quick3DCompat Qt6::Quick3D Qt6::Quick3DAssetUtils)
target_compile_definitions(compat_gltfpairing PRIVATE
    PAIRING_SCENE="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/pairing.gltf")

project_add_test(NAME compat_skymaterial_bench
    SOURCES tests/bench_skymaterial.cpp
    LIBRARIES Quick3DExtKitTesting
    LABELS bench TIMEOUT 600)
project_link_registering_libraries(compat_skymaterial_bench Quick3DCompat)
qt_add_resources(compat_skymaterial_bench "skybench" PREFIX /skybench BASE tests/data
    FILES tests/data/ViewerScene.qml tests/data/gradientsky.frag tests/data/skytable.frag)

# The sky's own shaders baked with the constants its C++ hands them (no rendering).
project_add_test(NAME compat_skyshaders
    SOURCES tests/tst_skyshaders.cpp sky/skyshaders.cpp LIBRARIES Quick3DExtKit NO_RENDERING)
target_include_directories(compat_skyshaders PRIVATE sky)
project_link_registering_libraries(compat_skyshaders Quick3DCompat)

# The spreading of the sky's lighting updates over frames (no rendering).
project_add_test(NAME compat_skyupdateschedule
    SOURCES tests/tst_skyupdateschedule.cpp sky/skyupdateschedule.cpp NO_RENDERING)
target_include_directories(compat_skyupdateschedule PRIVATE sky)
