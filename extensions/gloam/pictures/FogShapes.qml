// The volume shapes side by side, each with the same hard-edged fog under the sun: box,
// ellipsoid (Sphere), cylinder and cone, the last two standing along their local y axis.
import QtQuick
import GloamExtension

FogPictureStage {
    fogVolumes: [box, sphere, cylinder, cone]

    component ShapeVolume: Fog3DVolume {
        y: 180
        extents: Qt.vector3d(160, 170, 160)
        color: "#f0e0c8"
        density: 12
        noiseScale: 0
        edgeFade: 0.05
    }

    ShapeVolume { id: box; x: -690; type: Fog3DVolume.Box }
    ShapeVolume { id: sphere; x: -230; type: Fog3DVolume.Sphere }
    ShapeVolume { id: cylinder; x: 230; type: Fog3DVolume.Cylinder }
    ShapeVolume { id: cone; x: 690; type: Fog3DVolume.Cone }
}
