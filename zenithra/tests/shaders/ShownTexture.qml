// A small unlit rectangle showing a texture, so that the engine runs the texture's provider
// (providers render only for textures that something in the scene uses).
import QtQuick
import QtQuick3D

Model {
    required property Texture texture

    source: "#Rectangle"
    scale: Qt.vector3d(0.2, 0.2, 1)
    materials: PrincipledMaterial {
        lighting: PrincipledMaterial.NoLighting
        baseColorMap: texture
    }
}
