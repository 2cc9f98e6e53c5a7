// A clearing: a slab of fog over three equal blocks, and a volume of negative density around
// the middle one that takes the fog out of a box reaching toward the camera.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick3D
import GloamExtension

FogPictureStage {
    fogVolumes: [slab, clearing]

    Fog3DVolume {
        id: slab
        type: Fog3DVolume.Box
        y: 300
        extents: Qt.vector3d(2000, 300, 1500)
        color: "#e8ecf4"
        density: 6
        noiseScale: 0
        edgeFade: 0.2
    }
    // Clears as much as the slab holds, so that the box is free of fog.
    Fog3DVolume {
        id: clearing
        type: Fog3DVolume.Box
        y: 250
        z: 200
        extents: Qt.vector3d(250, 250, 700)
        density: -6
        noiseScale: 0
        edgeFade: 0.1
    }

    Repeater3D {
        model: [-650, 0, 650]
        delegate: Model {
            required property real modelData
            x: modelData
            y: 110
            source: "#Cube"
            scale: Qt.vector3d(2.2, 2.2, 2.2)
            materials: PrincipledMaterial {
                baseColor: "#b07050"
                roughness: 0.7
            }
        }
    }
}
