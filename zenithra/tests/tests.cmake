# Tests of the sky viewer (included from ../CMakeLists.txt, so that they can add the
# program's QML module with zenithra_qml_module).
project_add_root_window_test(NAME zenithra_root_window QML_MODULE zenithra_qml_module
    URL qrc:/main.qml TITLE Zenithra WIDTH 1280 HEIGHT 720)
