// A World volume with its height falloff: fog everywhere, full at the floor and thinning to none
// 450 units up, among pillars that stand out of it.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick3D
import GloamExtension

FogPictureStage {
    // Low, looking across the fog, so that it shows from the dense floor up to the clear air.
    cameraPosition: Qt.vector3d(0, 260, 1700)
    cameraTiltDeg: 2
    fogVolumes: [ground]

    Fog3DVolume {
        id: ground
        type: Fog3DVolume.World
        color: "#e8ecf4"
        density: 5
        noiseScale: 0
        heightEnabled: true
        mostIntenseY: 0
        leastIntenseY: 450
        heightCurve: 1.5
    }

    Repeater3D {
        model: [Qt.vector3d(-800, 0, -300), Qt.vector3d(-350, 0, 200), Qt.vector3d(150, 0, -500),
            Qt.vector3d(550, 0, 100), Qt.vector3d(950, 0, -200)]
        delegate: Model {
            required property vector3d modelData
            position: modelData.plus(Qt.vector3d(0, 350, 0))
            source: "#Cube"
            scale: Qt.vector3d(1.2, 7, 1.2)
            materials: PrincipledMaterial {
                baseColor: "#2a2522"
                roughness: 0.8
            }
        }
    }
}
