// A small scene for the fog as a whole: a floor, a pillar and a few blocks in a fog box, two
// spot lights whose cones show in the fog, three point lights that glow, one of them behind
// the pillar, and a dim directional light. Used for the screenshot and its checks.
import QtQuick
import QtQuick3D
import GloamExtension

Window {
    id: window
    width: 960
    height: 600
    visible: true
    color: "black"

    DuskmereExtension {
        id: froxels
        froxelWidth: 160
        froxelHeight: 96
        froxelDepth: 96
        nearPlane: 1
        farPlane: 4000
        fogVolumes: [ fog ]
    }

    View3D {
        id: view
        anchors.fill: parent
        camera: camera
        extensions: [ froxels ]
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "black"
            tonemapMode: SceneEnvironment.TonemapModeAces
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

        PerspectiveCamera {
            id: camera
            position: Qt.vector3d(0, 500, 1600)
            eulerRotation.x: -12
            clipFar: 4000
        }

        Fog3DVolume {
            id: fog
            type: Fog3DVolume.Box
            position: Qt.vector3d(0, 500, 0)
            extents: Qt.vector3d(2000, 700, 2000)
            density: 2.0
            noiseScale: 0.3
            color: "white"
        }

        SpotLight {
            id: leftSpot
            position: Qt.vector3d(-700, 800, 0)
            eulerRotation.x: -90
            color: "#ffd080"
            brightness: 120
            coneAngle: 40
            innerConeAngle: 30
        }
        SpotLight {
            id: rightSpot
            position: Qt.vector3d(550, 800, -200)
            eulerRotation: Qt.vector3d(-90, 0, 0)
            color: "#80c0ff"
            brightness: 120
            coneAngle: 30
            innerConeAngle: 20
        }
        PointLight { id: redPoint; position: Qt.vector3d(-250, 250, 500); color: "red"; brightness: 12 }
        PointLight { id: greenPoint; position: Qt.vector3d(300, 250, 500); color: "lime"; brightness: 12 }
        PointLight { id: hiddenGlow; position: Qt.vector3d(0, 350, -500); color: "#ff40ff"; brightness: 20 }
        DirectionalLight { eulerRotation: Qt.vector3d(-40, 30, 0); brightness: 0.3 }

        Model {
            id: floor
            source: "#Rectangle"
            eulerRotation.x: -90
            scale: Qt.vector3d(40, 40, 1)
            materials: PrincipledMaterial { baseColor: "#505560"; roughness: 0.8 }
        }
        Model {
            id: pillar
            source: "#Cube"
            position: Qt.vector3d(0, 400, -250)
            scale: Qt.vector3d(1.6, 8, 1.6)
            materials: PrincipledMaterial { baseColor: "#303030"; roughness: 0.7 }
        }
        Model {
            source: "#Cube"
            position: Qt.vector3d(-700, 60, 0)
            scale: Qt.vector3d(2, 1.2, 2)
            materials: PrincipledMaterial { baseColor: "#a08060" }
        }
        Model {
            source: "#Sphere"
            position: Qt.vector3d(450, 100, -150)
            scale: Qt.vector3d(2, 2, 2)
            materials: PrincipledMaterial { baseColor: "#6080a0"; metalness: 0.2 }
        }
    }
}
