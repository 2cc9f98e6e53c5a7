// Test scene of the froxel grid: a camera at the origin looking down -z, one fog volume and
// one light of each kind (all hidden at first), a small grid, and the effect that uses the
// result (so the engine runs the extension). The tests switch things on and read the grid.
import QtQuick
import QtQuick3D
import GloamExtension

Window {
    id: window
    width: 320
    height: 240
    visible: true
    color: "black"

    DuskmereExtension {
        id: froxels
        froxelWidth: 16
        froxelHeight: 12
        froxelDepth: 32
        nearPlane: 1
        farPlane: 1000
        temporalBlend: 0   // every update from scratch, at the froxel centres the tests compute
        depthDistribution: 1.0   // exponential slices, as the tests' froxel positions
        fogVolumes: [ volume, secondVolume ]
        fogLightSettings: [ pointLightFog ]
        iesTexture: null
        iesCount: 6
        iesLightProfiles: [ profileIndex ]
    }

    IESLightProfileIndex { id: profileIndex; light: spotLight; index: 1; intensity: 0.5 }
    FogLightSettings { id: pointLightFog; light: pointLight }

    View3D {
        id: view
        anchors.fill: parent
        camera: camera
        extensions: [ froxels ]
        environment: SceneEnvironment {
            id: sceneEnvironment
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

        Texture {
            id: iesAtlas
            textureData: IESTextureData {
                id: iesData
                sources: [ "file://" + profileDir + "/l0.ies", "file://" + profileDir + "/l1.ies",
                           "file://" + profileDir + "/l2.ies", "file://" + profileDir + "/l3.ies",
                           "file://" + profileDir + "/l4.ies", "file://" + profileDir + "/l5.ies" ]
            }
        }

        PerspectiveCamera { id: camera; clipNear: 1; clipFar: 1000 }

        Fog3DVolume {
            id: volume
            type: Fog3DVolume.Box
            position: Qt.vector3d(0, 0, -500)
            extents: Qt.vector3d(5000, 5000, 5000)
            noiseScale: 0
            density: 0.5
            color: "white"
        }

        // A second volume, hidden at first, for the tests of overlapping volumes.
        Fog3DVolume {
            id: secondVolume
            visible: false
            type: Fog3DVolume.Box
            position: Qt.vector3d(0, 0, -500)
            extents: Qt.vector3d(5000, 5000, 5000)
            noiseScale: 0
            density: 0.5
            color: "white"
        }

        PointLight { id: pointLight; visible: false; position: Qt.vector3d(0, 0, -300); brightness: 10 }
        SpotLight {
            id: spotLight
            visible: false
            position: Qt.vector3d(0, 200, -400)
            eulerRotation.x: -90
            brightness: 10
            coneAngle: 40
            innerConeAngle: 30
        }
        // A small flat box under the spot light, for the shadow tests.
        Model {
            id: occluder
            visible: false
            source: "#Cube"
            position: Qt.vector3d(0, 120, -400)
            scale: Qt.vector3d(0.3, 0.1, 0.3)
            materials: PrincipledMaterial { baseColor: "grey" }
        }
        // A second occluder far from the first, low and deep in the view: the sun's shadow
        // map, fitted around the casters, then holds the first one off its centre, so that a
        // map read upside down shows.
        Model {
            id: farOccluder
            visible: false
            source: "#Cube"
            position: Qt.vector3d(300, -500, -950)
            materials: PrincipledMaterial { baseColor: "grey" }
        }
        DirectionalLight { id: directionalLight; visible: false; eulerRotation.y: 90; brightness: 5 }
        Node {
            id: hiddenParent
            visible: false
            PointLight { id: childLight; position: Qt.vector3d(0, 0, -300); brightness: 10 }
        }
    }
}
