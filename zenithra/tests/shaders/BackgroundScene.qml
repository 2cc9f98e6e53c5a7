// Test scene of the sky background shader: the two tables, the clouds' noise volume and the
// background shader over a grid of view directions, with the sky material's parameters and
// defaults declared on the probe.
import QtQuick
import QtQuick3D
import Quick3DCompat
import Example

Window {
    width: 64
    height: 64
    visible: true

    View3D {
        anchors.fill: parent
        camera: camera

        OrthographicCamera {
            id: camera
            z: 100
        }
        ShownTexture {
            texture: backgroundTexture
        }

        SkyTables {
            id: tables
            sunDirection: background.sunDirection
            eyeAltitude: background.eyeAltitude
        }

        Texture {
            id: noiseTexture
            tilingModeHorizontal: Texture.Repeat
            tilingModeVertical: Texture.Repeat
            tilingModeDepth: Texture.Repeat
            magFilter: Texture.Linear
            minFilter: Texture.Linear
            textureData: CloudNoiseTextureData {}
        }

        Texture {
            id: backgroundTexture
            textureProvider: QuadTextureProvider {
                id: background
                fragmentShader: "backgroundprobe.frag"
                format: Buffer.RGBA32F
                width: 64
                height: 32

                property int probeLayout: 0
                property real elevationScale: 1
                property real elevationOffset: 0
                property real ringAngleDeg: 12

                property real eyeAltitude: 0.05
                property real sunEnergy: 1.0
                property vector3d sunColor: Qt.vector3d(1, 1, 1)
                property vector3d sunDirection: Qt.vector3d(0, 0.5, 0.8660254)
                property real sunDiskInnerAngle: 1.5
                property real sunDiskOuterAngle: 10.0
                property real sunDiskFalloff: 0.05
                property real sunAlpha: 1.0
                property bool cloudsEnabled: false
                property real cloudCoverage: 0.4
                property real cloudDensityScale: 1.6
                property real cloudBottomKm: 3.3
                property real cloudTopKm: 4.9
                property real cloudScale: 6.0
                property vector2d cloudWindOffset: Qt.vector2d(0, 0)
                property real cloudTimeOffset: 0.0
                property real cloudExtinction: 0.7
                property real cloudPhaseG: 0.45
                property int cloudPrimarySteps: 64
                property int cloudLightSteps: 4
                property real cloudMaxDistanceKm: 80.0
                property Texture noiseVolume: noiseTexture
                property Texture skytextureBuffer: tables.skyViewTable
            }
        }
    }
}
