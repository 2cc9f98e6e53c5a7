# Tests of the glTF inspector (included from ../CMakeLists.txt, so that they can add the
# program's QML module with scenepick_qml_module).
project_add_root_window_test(NAME scenepick_root_window QML_MODULE scenepick_qml_module
    URL qrc:/main.qml TITLE Scenepick WIDTH 900 HEIGHT 600)
