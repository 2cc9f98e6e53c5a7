import QtQuick
import QtQuick.Controls
import QtQuick3D
import QtQuick3D.Helpers

ApplicationWindow {
    id: windowRoot
    width: 1280
    height: 720
    visible: true
    title: qsTr("Zenithra")

    View3D {
        id: view3D
        anchors.fill: parent
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "#6f8fbf"
        }
        PerspectiveCamera { z: 600 }
        DirectionalLight { eulerRotation.x: -30 }
        Model {
            source: "#Sphere"
            scale: Qt.vector3d(2.5, 2.5, 2.5)
            materials: PrincipledMaterial { baseColor: "lightblue"; metalness: 1.0; roughness: 0.3 }
        }
    }
}
