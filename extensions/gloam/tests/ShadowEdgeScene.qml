// Test scene of the fog's edges on screen: uniform fog lit by a spot light just behind the
// camera, which looks down -z, and a large flat caster behind the camera (outside its view)
// whose straight edge passes through the camera's axis at `edgeAngle` degrees from the
// vertical. The shadow's boundary is then a plane through the camera: on screen a straight,
// sharp, oblique edge through the view's centre between lit fog (left) and shadowed fog
// (right), which the grid resolves only to its froxels. Tone mapping is off, so pixels are
// the effect's linear output.
import QtQuick
import QtQuick3D
import GloamExtension

Window {
    id: window
    width: 320
    height: 240
    visible: true
    color: "black"

    property real edgeAngle: 25

    DuskmereExtension {
        id: froxels
        froxelWidth: 40
        froxelHeight: 30
        froxelDepth: 32
        nearPlane: 1
        farPlane: 1000
        temporalBlend: 0
        fogVolumes: [ volume ]
    }

    View3D {
        id: view
        anchors.fill: parent
        camera: camera
        extensions: [ froxels ]
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "black"
            tonemapMode: SceneEnvironment.TonemapModeNone
            effects: [ fogEffect ]
        }

        DuskmereEffect {
            id: fogEffect
            froxelTexture: froxels.froxelTexture
            cameraPosition: camera.scenePosition
            cameraForward: camera.forward
            invViewMatrix: camera.sceneTransform
            marchSteps: froxels.froxelDepth
        }

        PerspectiveCamera { id: camera; clipNear: 1; clipFar: 1000 }

        Fog3DVolume {
            id: volume
            type: Fog3DVolume.World
            noiseScale: 0
            density: 2
            color: "white"
        }

        SpotLight {
            id: spot
            position: Qt.vector3d(0, 0, 100)
            brightness: 40
            coneAngle: 80
            innerConeAngle: 70
            quadraticFade: 0
            linearFade: 0
            castsShadow: true
            shadowMapQuality: Light.ShadowMapQualityVeryHigh
            shadowMapFar: 2000
        }

        // The caster: its left edge lies on the node's y axis, which crosses the camera's axis.
        Node {
            position: Qt.vector3d(0, 0, 50)
            eulerRotation.z: -window.edgeAngle
            Model {
                source: "#Rectangle"
                x: 1000
                scale: Qt.vector3d(20, 40, 1)
                materials: PrincipledMaterial { baseColor: "grey" }
            }
        }
    }
}
