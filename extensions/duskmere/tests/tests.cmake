# Tests of the fog scene (included from ../CMakeLists.txt, so that they can add the
# program's QML module with duskmere_qml_module).
project_add_root_window_test(NAME duskmere_root_window QML_MODULE duskmere_qml_module
    URL qrc:/Main.qml TITLE Duskmere WIDTH 1200 HEIGHT 720)
