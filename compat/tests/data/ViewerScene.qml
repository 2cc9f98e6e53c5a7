// A sky viewer-like scene for the benchmark: a placeholder gradient sky with a sun disk,
// read from a sky table provider that follows the sun (as the atmosphere's sky-view
// table does), four metal spheres, ACES, probe exposure 0.25.
import QtQuick
import QtQuick3D
import Quick3DCompat

Window {
    id: root
    width: 1280
    height: 720
    visible: true

    property bool sweeping: false     // the sun moves every frame
    property real sunAngleDeg: 40

    View3D {
        id: view
        objectName: "view"
        anchors.fill: parent
        camera: cam
        environment: SkyEnvironment {
            skyMaterial: sky
            probeExposure: 0.25
            tonemapMode: SceneEnvironment.TonemapModeAces
        }

        CompatSkyMaterial {
            id: sky
            objectName: "sky"
            fragmentShader: "gradientsky.frag"
            property vector3d sunDirection: Qt.vector3d(Math.cos(root.sunAngleDeg * Math.PI / 180) * 0.95,
                                                        Math.sin(root.sunAngleDeg * Math.PI / 180) * 0.95, 0.31)
            property Texture skyTable: Texture {
                tilingModeHorizontal: Texture.ClampToEdge
                tilingModeVertical: Texture.ClampToEdge
                textureProvider: QuadTextureProvider {
                    fragmentShader: "skytable.frag"
                    width: 128
                    height: 128
                    format: Buffer.RGBA16F
                    property vector3d sunDirection: sky.sunDirection
                }
            }
        }

        PerspectiveCamera {
            id: cam
            position: Qt.vector3d(400, 600, -800)
            Component.onCompleted: lookAt(Qt.vector3d(400, 550, 0))
        }

        // Keeps the view rendering every frame, so a frame with a static sky is measured too.
        Node {
            id: ticker
            eulerRotation.y: frames.elapsedTime
        }
        FrameAnimation {
            id: frames
            running: true
            onTriggered: if (root.sweeping) root.sunAngleDeg = 90 + 80 * Math.sin(frames.elapsedTime * 0.4)
        }

        Repeater3D {
            model: [0.05, 0.3, 0.55, 0.8]
            Model {
                required property real modelData
                required property int index
                source: "#Sphere"
                scale: Qt.vector3d(2.5, 2.5, 2.5)
                position: Qt.vector3d(-50 + 300 * index, 325, 0)
                materials: PrincipledMaterial {
                    baseColor: "lightblue"
                    metalness: 1.0
                    roughness: modelData
                }
            }
        }
    }
}
