# SceneQuery, the stand-in for RuntimeLoader.queryAll (included from ../CMakeLists.txt).
target_sources(Quick3DCompat PRIVATE scenequery/scenequery.h scenequery/scenequery.cpp)
# The generated QML type registrations include the header by its file name.
target_include_directories(Quick3DCompat PRIVATE ${CMAKE_CURRENT_LIST_DIR})
