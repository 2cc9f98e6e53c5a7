import QtQuick
import QtQuick.Controls
import QtQuick3D
import QtQuick3D.Helpers
import GloamExtension

ApplicationWindow {
    id: window
    width: 1200
    height: 720
    visible: true
    title: qsTr("Duskmere")

    View3D {
        id: view
        anchors.fill: parent
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "#101018"
        }
        PerspectiveCamera { z: 600 }
        PointLight { y: 200; z: 200; brightness: 2 }
        Model {
            source: "#Cylinder"
            materials: PrincipledMaterial { baseColor: "#8fa0b0" }
        }
    }
}
