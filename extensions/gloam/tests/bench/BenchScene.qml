// The benchmark scene at the fog scene's size (1200 x 720): floor, pillar and blocks in a fog
// box, two spots, three point lights and a directional light (`shadows`: the spots and the
// sun cast shadows, as in the fog scene). `mode` selects no fog (0), the
// froxel fog with its noise drifting, so that the grid is recomputed every frame (1), the
// per-pixel ray-marched baseline (2), the froxel fog standing still (3: the effect alone) or an
// effect that only copies the picture and reads the depth texture (4: what any effect with depth
// costs the engine). `selfShadowing` switches the fog's self-shadowing (its default steps).
// A sphere turns in every mode, so that every frame is rendered.
import QtQuick
import QtQuick3D
import GloamExtension
import GloamBench

Window {
    id: window
    width: 1200
    height: 720
    visible: true
    color: "black"

    property int mode: 1
    // true: the spots and the sun cast shadows (on the surfaces by the engine, in the fog
    // through its maps). The headline figures are of the scene without, as they always were.
    property bool shadows: false
    property bool selfShadowing: false
    property int frame: 0

    FrameAnimation {
        running: true
        onTriggered: window.frame = (window.frame + 1) % 100000
    }

    DuskmereExtension {
        id: froxels
        froxelWidth: 160
        froxelHeight: 96
        froxelDepth: 96
        nearPlane: 1
        farPlane: 4000
        fogVolumes: [ fog ]
        // Blended as in the fog scene while it is updated every frame (mode 1); otherwise
        // without, so that no other mode fills the grid again while the blend settles.
        temporalBlend: window.mode === 1 ? 0.9 : 0.0
        selfShadowing: window.selfShadowing
        onGathered: sceneTexture.take(froxels)
    }

    SceneTextureData { id: sceneTexture }

    View3D {
        id: view
        anchors.fill: parent
        camera: camera
        extensions: [ froxels ]
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "black"
            tonemapMode: SceneEnvironment.TonemapModeAces
            effects: window.mode === 1 || window.mode === 3 ? [ fogEffect ]
                   : window.mode === 2 ? [ baseline ] : window.mode === 4 ? [ passThrough ] : []
        }

        DuskmereEffect {
            id: fogEffect
            froxelTexture: froxels.froxelTexture
            cameraPosition: camera.scenePosition
            cameraForward: camera.forward
            invViewMatrix: camera.sceneTransform
            marchSteps: froxels.froxelDepth
        }

        Effect {
            id: passThrough
            passes: Pass {
                shaders: Shader { stage: Shader.Fragment; shader: "passthrough.frag" }
            }
        }

        RayMarchedFog {
            id: baseline
            shaderUrl: baselineShader
            cameraPosition: camera.scenePosition
            cameraForward: camera.forward
            invViewMatrix: camera.sceneTransform
            marchSteps: froxels.froxelDepth
            nearPlane: froxels.nearPlane
            farPlane: froxels.farPlane
            volumeCount: sceneTexture.volumeCount
            lightCount: sceneTexture.lightCount
            sceneTextureData: sceneTexture
        }

        PerspectiveCamera { id: camera; position: Qt.vector3d(0, 500, 1600); eulerRotation.x: -12; clipFar: 4000 }

        Fog3DVolume {
            id: fog
            // No fog, no grid to update (the extension stays listed: the engine does not run
            // an extension again once it was taken out of the list).
            visible: window.mode !== 0
            type: Fog3DVolume.Box
            position: Qt.vector3d(0, 500, 0)
            extents: Qt.vector3d(2000, 700, 2000)
            density: 2.0
            noiseScale: 0.3
            noiseOffset: Qt.vector3d(window.mode === 1 ? window.frame * 4 : 0, 0, 0)
            color: "white"
        }

        SpotLight { position: Qt.vector3d(-700, 800, 0); eulerRotation.x: -90; color: "#ffd080"; brightness: 120; coneAngle: 40; innerConeAngle: 30; castsShadow: window.shadows }
        SpotLight { position: Qt.vector3d(550, 800, -200); eulerRotation.x: -90; color: "#80c0ff"; brightness: 120; coneAngle: 30; innerConeAngle: 20; castsShadow: window.shadows }
        PointLight { position: Qt.vector3d(-250, 250, 500); color: "red"; brightness: 12 }
        PointLight { position: Qt.vector3d(300, 250, 500); color: "lime"; brightness: 12 }
        PointLight { position: Qt.vector3d(0, 350, -500); color: "#ff40ff"; brightness: 20 }
        DirectionalLight { eulerRotation: Qt.vector3d(-40, 30, 0); brightness: 0.3; castsShadow: window.shadows }

        Model {
            source: "#Rectangle"
            eulerRotation.x: -90
            scale: Qt.vector3d(40, 40, 1)
            materials: PrincipledMaterial { baseColor: "#505560"; roughness: 0.8 }
        }
        Model {
            source: "#Cube"
            position: Qt.vector3d(0, 400, -250)
            scale: Qt.vector3d(1.6, 8, 1.6)
            materials: PrincipledMaterial { baseColor: "#303030"; roughness: 0.7 }
        }
        // Turns every frame in every mode, so that every frame is rendered anew.
        Model {
            source: "#Sphere"
            position: Qt.vector3d(450, 100, -150)
            eulerRotation.y: window.frame
            scale: Qt.vector3d(2, 2, 2)
            materials: PrincipledMaterial { baseColor: "#6080a0" }
        }
    }
}
