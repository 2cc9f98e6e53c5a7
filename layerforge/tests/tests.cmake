# Tests of the deferred-pass program (included from ../CMakeLists.txt, so that they can
# add the program's QML module with layerforge_qml_module).
project_add_root_window_test(NAME layerforge_root_window QML_MODULE layerforge_qml_module
    MODULE Example TYPE Main TITLE Layerforge WIDTH 1280 HEIGHT 720)
