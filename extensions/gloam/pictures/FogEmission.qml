// Emission without any light: the sun is out, and three volumes glow by their own emission
// (a sphere, a cylinder lying as a tube, a cone), each in its colour and energy.
import QtQuick
import GloamExtension

FogPictureStage {
    sunBrightness: 0
    ambientEnergy: 0
    fogVolumes: [glow, tube, lamp]

    Fog3DVolume {
        id: glow
        type: Fog3DVolume.Sphere
        position: Qt.vector3d(-650, 200, 0)
        extents: Qt.vector3d(190, 190, 190)
        density: 2
        noiseScale: 0
        edgeFade: 0.6
        emissionColor: "#ff9040"
        emissionEnergy: 12
    }
    Fog3DVolume {
        id: tube
        type: Fog3DVolume.Cylinder
        position: Qt.vector3d(0, 200, 0)
        eulerRotation.z: 90
        extents: Qt.vector3d(60, 260, 60)
        density: 2
        noiseScale: 0
        edgeFade: 0.4
        emissionColor: "#40d0ff"
        emissionEnergy: 30
    }
    Fog3DVolume {
        id: lamp
        type: Fog3DVolume.Cone
        position: Qt.vector3d(650, 200, 0)
        extents: Qt.vector3d(180, 190, 180)
        density: 2
        noiseScale: 0
        edgeFade: 0.3
        emissionColor: "#ff50c0"
        emissionEnergy: 8
    }
}
