# The library's own pictures for its README (./dev pictures; included from ../CMakeLists.txt):
# small scenes of a few volumes each under one sun, in the module GloamPictures, drawn by
# gloam_picture (tools/pictures) as qrc:/qt/qml/GloamPictures/pictures/<Scene>.qml.
function(gloam_pictures_qml_module target)
    qt_add_qml_module(${target}
        URI GloamPictures
        VERSION 1.0
        OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}_qml/GloamPictures
        QML_FILES
            pictures/FogPictureStage.qml
            pictures/FogShapes.qml
            pictures/FogWorldHeight.qml
            pictures/FogClearing.qml
            pictures/FogEmission.qml
            pictures/FogDensityTexture.qml
    )
    # The fog types: loading libGloamExtension.so registers GloamExtension.
    project_link_registering_libraries(${target} GloamExtension)
    target_link_libraries(${target} PRIVATE Qt6::Quick Qt6::Quick3D)
endfunction()

project_add_picture_tool(gloam QML_MODULE gloam_pictures_qml_module)
