// Test scene of the fog effect: a camera at the origin looking down -z over a black
// background, a fog box around it lit by one directional light, an unlit black cube in the
// middle of the view and an unlit coloured cube at the side. Tone mapping is off, so pixels
// are the effect's linear output.
import QtQuick
import QtQuick3D
import GloamExtension

Window {
    id: window
    width: 320
    height: 240
    visible: true
    color: "black"

    property bool fogOn: true

    DuskmereExtension {
        id: froxels
        froxelWidth: 40
        froxelHeight: 30
        froxelDepth: 64
        nearPlane: 1
        farPlane: 1000
        temporalBlend: 0   // every update from scratch, at the froxel centres the tests compute
        fogVolumes: [ volume ]
    }

    View3D {
        id: view
        anchors.fill: parent
        camera: camera
        extensions: [ froxels ]
        environment: SceneEnvironment {
            id: environment
            backgroundMode: SceneEnvironment.Color
            clearColor: "black"
            tonemapMode: SceneEnvironment.TonemapModeNone
            effects: window.fogOn ? [ fogEffect ] : []
        }

        DuskmereEffect {
            id: fogEffect
            froxelTexture: froxels.froxelTexture
            cameraPosition: camera.scenePosition
            cameraForward: camera.forward
            invViewMatrix: camera.sceneTransform
            marchSteps: froxels.froxelDepth
            frameBaseJitter: 0.0
            jitterIntensity: 0.015
        }

        PerspectiveCamera { id: camera; clipNear: 1; clipFar: 1000 }

        Fog3DVolume {
            id: volume
            type: Fog3DVolume.Box
            extents: Qt.vector3d(5000, 5000, 5000)
            noiseScale: 0
            density: 0
            color: "white"
        }

        DirectionalLight { id: sun; eulerRotation.y: 90; brightness: 10 }

        Model {
            id: blocker
            source: "#Cube"
            position: Qt.vector3d(0, 0, -200)
            materials: PrincipledMaterial { lighting: PrincipledMaterial.NoLighting; baseColor: "black" }
        }
        Model {
            id: marker
            source: "#Cube"
            position: Qt.vector3d(-200, 0, -400)
            materials: PrincipledMaterial { lighting: PrincipledMaterial.NoLighting; baseColor: "#3080c0" }
        }
    }
}
