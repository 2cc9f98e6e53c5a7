// The stage of the fog library's own pictures (./dev pictures, drawn by gloam_picture): a dark
// floor under one sun, seen from a little above, with the froxel fog over it. A picture
// declares its volumes (and any blocks) as children and lists the volumes in `fogVolumes`.
//
// Units: scene units, degrees.
import QtQuick
import QtQuick3D
import GloamExtension

Window {
    id: root

    default property alias content: sceneContent.data
    property alias fogVolumes: froxels.fogVolumes
    // The sun's strength on the floor and in the fog (it shines from the upper left, behind
    // the camera).
    property real sunBrightness: 8
    // The fog's ambient light: the dark blue of a night sky, so that volumes out of the sun
    // are still seen.
    property real ambientEnergy: 0.08
    // Where the camera stands and how far it looks down.
    property vector3d cameraPosition: Qt.vector3d(0, 760, 1500)
    property real cameraTiltDeg: -24

    width: 960
    height: 360
    visible: true
    color: "black"

    DuskmereExtension {
        id: froxels
        // Cells about 4 pixels square in the wide window, and the fog shading itself, so
        // that a volume's side away from the sun is darker and its shape reads as a solid.
        froxelWidth: 256
        froxelHeight: 96
        nearPlane: 1
        farPlane: 3000
        selfShadowing: true
        selfShadowSteps: 16
        ambientColor: "#8090b0"
        ambientEnergy: root.ambientEnergy
    }

    View3D {
        anchors.fill: parent
        camera: camera
        extensions: [froxels]
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "#05070c"
            tonemapMode: SceneEnvironment.TonemapModeAces
            effects: [fogEffect]
        }

        DuskmereEffect {
            id: fogEffect
            froxelTexture: froxels.froxelTexture
            cameraPosition: camera.scenePosition
            cameraForward: camera.forward
            invViewMatrix: camera.sceneTransform
            marchSteps: froxels.froxelDepth
        }

        PerspectiveCamera {
            id: camera
            position: root.cameraPosition
            eulerRotation.x: root.cameraTiltDeg
            fieldOfView: 30
            clipFar: 6000
        }

        DirectionalLight {
            eulerRotation: Qt.vector3d(-35, -40, 0)
            brightness: root.sunBrightness
        }

        Model {
            source: "#Rectangle"
            eulerRotation.x: -90
            scale: Qt.vector3d(80, 80, 1)
            materials: PrincipledMaterial {
                baseColor: "#0c0d10"
                roughness: 0.9
            }
        }

        Node {
            id: sceneContent
        }
    }
}
