// Test scene of the fog on a material's own fragments: a camera at the origin looking down -z,
// uniform fog lit only by the extension's ambient light, an unlit black wall far away and in
// front of it a transparent CustomMaterial quad that calls duskmereFog. No tone mapping, and no
// fog effect unless `effectOn`: then the effect fogs the picture and the quad's shader is the
// variant for use under it (duskmereFogUnderEffect).
import QtQuick
import QtQuick3D
import GloamExtension

Window {
    id: window
    width: 320
    height: 240
    visible: true
    color: "black"

    // The quad's shaders, written at build time (the test sets them).
    property url quadShader
    property url quadShaderUnderEffect
    property bool effectOn: false

    DuskmereExtension {
        id: froxels
        froxelWidth: 40
        froxelHeight: 30
        froxelDepth: 64
        nearPlane: 1
        farPlane: 1000
        depthDistribution: 0
        temporalBlend: 0
        ambientColor: "white"
        ambientEnergy: 1.0
        ambientFromEnvironment: false
        fogVolumes: [ volume ]
    }

    View3D {
        anchors.fill: parent
        camera: camera
        extensions: [ froxels ]
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "black"
            tonemapMode: SceneEnvironment.TonemapModeNone
            effects: window.effectOn ? [ fogEffect ] : []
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
            type: Fog3DVolume.Box
            extents: Qt.vector3d(5000, 5000, 5000)
            noiseScale: 0
            density: 0
            color: "white"
        }

        Model {
            id: wall
            source: "#Rectangle"
            position: Qt.vector3d(0, 0, -900)
            scale: Qt.vector3d(100, 100, 1)
            materials: PrincipledMaterial { id: wallMaterial; lighting: PrincipledMaterial.NoLighting; baseColor: "black" }
        }
        Model {
            id: quad
            source: "#Rectangle"
            position: Qt.vector3d(0, 0, -200)
            scale: Qt.vector3d(2, 2, 1)   // 200 x 200 units: the middle of the view
            materials: CustomMaterial {
                id: quadMaterial
                shadingMode: CustomMaterial.Unshaded
                sourceBlend: CustomMaterial.SrcAlpha
                destinationBlend: CustomMaterial.OneMinusSrcAlpha
                vertexShader: Qt.resolvedUrl("fixtures/fog_quad.vert")
                fragmentShader: window.effectOn ? window.quadShaderUnderEffect : window.quadShader
                property vector4d quadColor: Qt.vector4d(1, 1, 1, 1)
                property TextureInput froxelAtlas: TextureInput { texture: froxels.froxelTexture }
            }
        }
    }
}
