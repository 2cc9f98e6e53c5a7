# Tests of the sky viewer (included from ../CMakeLists.txt, so that they can add the
# program's QML module with zenithra_qml_module).
project_add_root_window_test(NAME zenithra_root_window QML_MODULE zenithra_qml_module
    URL qrc:/main.qml TITLE Zenithra WIDTH 1280 HEIGHT 720)

# The plain per-texel noise evaluation that the volume is checked against and timed against.
add_library(zenithra_noisereference STATIC tests/noisereference.h tests/noisereference.cpp)
target_include_directories(zenithra_noisereference PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(zenithra_noisereference PUBLIC Qt6::Core)
set_source_files_properties(tests/noisereference.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")

project_add_test(NAME zenithra_noise SOURCES tests/tst_cloudnoise.cpp
    LIBRARIES zenithra_noisereference QML_MODULE zenithra_qml_module NO_RENDERING)
project_add_test(NAME zenithra_noise_bench SOURCES tests/bench_cloudnoise.cpp
    LIBRARIES zenithra_noisereference QML_MODULE zenithra_qml_module LABELS bench)

project_add_test(NAME zenithra_window SOURCES tests/tst_window.cpp QML_MODULE zenithra_qml_module)

project_add_test(NAME zenithra_icon SOURCES tests/tst_icon.cpp LIBRARIES Qt6::Svg
    QML_MODULE zenithra_qml_module NO_RENDERING)
target_compile_definitions(zenithra_icon PRIVATE SOURCE_ROOT="${PROJECT_SOURCE_DIR}")

# It opens the program's window at its own size 37 times (with clouds in 10 of them), so
# it takes far longer than the others: 493 s on OpenGL and past the default 600 s on Vulkan,
# two at a time on two cores. Its limit is four times the default, for that and slower.
project_add_test(NAME zenithra_skyrendering SOURCES tests/tst_skyrendering.cpp
    LIBRARIES Quick3DExtKitTesting QML_MODULE zenithra_qml_module TIMEOUT 2400)
