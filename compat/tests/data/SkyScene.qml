// The sky test scene: a direction-coded sky as background and light probe, four metal
// spheres from mirror-like to rough, a camera looking at them along +z.
import QtQuick
import QtQuick3D
import Quick3DCompat

Window {
    id: root
    width: 640
    height: 360
    visible: true
    color: "black"

    View3D {
        id: view
        objectName: "view"
        anchors.fill: parent
        camera: cam
        environment: SkyEnvironment {
            id: env
            objectName: "env"
            skyMaterial: sky
            probeExposure: 1.0
            tonemapMode: SceneEnvironment.TonemapModeLinear
        }

        CompatSkyMaterial {
            id: sky
            objectName: "sky"
            fragmentShader: "directionsky.frag"
            iblRenderFrames: 0
            iblSampleCount: 64
            radianceMapSize: 128
            property real brightness: 1.0
            property vector3d sunDirection: Qt.vector3d(0, 1, 0)
            property real sunRadiusDeg: 5.0
            property real sunIntensity: 0.0
            property vector4d overrideRadiance: Qt.vector4d(0, 0, 0, 0)
            // An input table from a provider (adds its texel to the sky; 0 by default).
            property Texture table: Texture {
                textureProvider: QuadTextureProvider {
                    objectName: "table"
                    fragmentShader: "table.frag"
                    width: 4
                    height: 4
                    format: Buffer.RGBA16F
                    property real level: 0.0
                }
            }
        }

        PerspectiveCamera {
            id: cam
            objectName: "cam"
            position: Qt.vector3d(400, 325, -800)
            eulerRotation: Qt.vector3d(0, 180, 0)
        }

        Repeater3D {
            model: [0.05, 0.3, 0.55, 0.8]
            Model {
                required property real modelData
                required property int index
                objectName: "sphere" + index
                source: "#Sphere"
                scale: Qt.vector3d(2.5, 2.5, 2.5)
                position: Qt.vector3d(-50 + 300 * index, 325, 0)
                materials: PrincipledMaterial {
                    baseColor: "white"
                    metalness: 1.0
                    roughness: modelData
                }
            }
        }

        // Not in the environment's effects until a test adds it.
        Effect {
            id: passthrough
            objectName: "passthrough"
            passes: Pass {
                shaders: Shader {
                    stage: Shader.Fragment
                    shader: "passthrough.frag"
                }
            }
        }

        Model {
            id: unlit
            objectName: "unlit"
            visible: false
            source: "#Rectangle"
            position: Qt.vector3d(400, 325, -500)
            eulerRotation: Qt.vector3d(0, 180, 0)
            scale: Qt.vector3d(0.2, 0.2, 1)
            materials: PrincipledMaterial {
                objectName: "unlitMaterial"
                lighting: PrincipledMaterial.NoLighting
                baseColor: "white"
            }
        }
    }
}
