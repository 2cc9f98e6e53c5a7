// The owner of the declared properties in a scene, with two Textures it may take as inputs.
import QtQuick
import QtQuick3D
import ExtkitTest

Window {
    width: 32
    height: 32
    visible: true

    View3D {
        anchors.fill: parent

        Texture {
            id: first
            textureData: TestVolume {}
        }
        CountingTexture {
            id: second
        }
        Node {
            id: owner
            property real level: 0
            property Texture src: first
            property Texture again: second
        }
    }
}
