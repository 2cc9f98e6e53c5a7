import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick3D
import QtQuick3D.AssetUtils

Window {
    id: root
    width: 900
    height: 600
    visible: true
    title: qsTr("Scenepick")

    View3D {
        id: view3d
        anchors.fill: parent
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "#1a1a2e"
        }
        PerspectiveCamera { z: 600 }
        DirectionalLight { eulerRotation.x: -30 }
        Model {
            source: "#Sphere"
            materials: PrincipledMaterial { baseColor: "tomato" }
        }
    }
}
