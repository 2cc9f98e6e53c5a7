# SceneQuery, the stand-in for RuntimeLoader.queryAll (included from ../CMakeLists.txt).
target_sources(Quick3DCompat PRIVATE scenequery/scenequery.h scenequery/scenequery.cpp
    scenequery/gltfpairing.h scenequery/gltfpairing.cpp)
# The generated QML type registrations include the header by its file name.
target_include_directories(Quick3DCompat PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# Loading the library registers Quick3DCompat; --no-as-needed keeps the linker from
# dropping it, as no symbol of it is used.
project_add_test(NAME compat_scenequery SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scenequery.cpp
    LIBRARIES -Wl,--push-state,--no-as-needed Quick3DCompat -Wl,--pop-state Qt6::Quick3D)

# The pairing of a loaded scene with its file, on the inspector's carried scene.
project_add_test(NAME compat_gltfpairing SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gltfpairing.cpp
    LIBRARIES Quick3DCompat Qt6::Quick3D Qt6::Quick3DAssetUtils)
target_include_directories(compat_gltfpairing PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(compat_gltfpairing PRIVATE
    CARRIED_SCENE="${PROJECT_SOURCE_DIR}/scenepick/torus_and_cone.glb")
