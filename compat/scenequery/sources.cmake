# SceneQuery, the stand-in for RuntimeLoader.queryAll (included from ../CMakeLists.txt).
target_sources(Quick3DCompat PRIVATE scenequery/scenequery.h scenequery/scenequery.cpp
    scenequery/gltfpairing.h scenequery/gltfpairing.cpp)
# The generated QML type registrations include the header by its file name.
target_include_directories(Quick3DCompat PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# Loading the library registers Quick3DCompat; --no-as-needed keeps the linker from
# dropping it, as no symbol of it is used.
project_add_test(NAME compat_scenequery SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scenequery.cpp
    LIBRARIES -Wl,--push-state,--no-as-needed Quick3DCompat -Wl,--pop-state Qt6::Quick3D)
