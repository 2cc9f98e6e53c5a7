// Test scene of the table shaders: the two tables, a probe of the medium model's functions
// and the sky-view shader over a chosen window of its coordinates.
import QtQuick
import QtQuick3D
import Quick3DCompat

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

        SkyTables {
            id: tables
        }
        ShownTexture {
            texture: tables.transmittanceTable
            x: -30
        }
        ShownTexture {
            texture: tables.skyViewTable
            x: -10
        }
        ShownTexture {
            texture: mediumProbeTexture
            x: 10
        }
        ShownTexture {
            texture: skyViewProbeTexture
            x: 30
        }

        Texture {
            id: mediumProbeTexture
            textureProvider: QuadTextureProvider {
                id: mediumProbe
                fragmentShader: "mediumprobe.frag"
                format: Buffer.RGBA32F
                width: 256
                height: 5

                property int probe: 0
                property vector2d argumentRange: Qt.vector2d(0, 1)
                property vector3d rayOrigin
                property vector3d rayDirection: Qt.vector3d(0, 0, 1)
                property real sphereRadius: 1
                property vector4d spectrum
                property real lutAltitude: 0
                property vector2d lutAltitudeRange: Qt.vector2d(0, 1)
                property real aerosolBaseDensity: tables.aerosolBaseDensity
                property real aerosolHeightScale: tables.aerosolHeightScale
                property real aerosolBackgroundDividedByBaseDensity: tables.aerosolBackgroundDividedByBaseDensity
                property real ozoneMeanMonthlyDobson: tables.ozoneMeanMonthlyDobson
                property real aerosolTurbidity: tables.aerosolTurbidity
                property vector4d aerosolAbsorptionCrossSection: tables.aerosolAbsorptionCrossSection
                property vector4d aerosolScatteringCrossSection: tables.aerosolScatteringCrossSection
                property vector4d groundAlbedo: tables.groundAlbedo
                property int aerosolType: tables.aerosolType
                property Texture transmittanceBuffer: tables.transmittanceTable
            }
        }

        Texture {
            id: skyViewProbeTexture
            textureProvider: QuadTextureProvider {
                id: skyViewProbe
                fragmentShader: "skyviewprobe.frag"
                format: Buffer.RGBA32F
                width: 64
                height: 1

                property vector2d uvMin: Qt.vector2d(0, 1)
                property vector2d uvMax: Qt.vector2d(1, 1)
                property real aerosolBaseDensity: tables.aerosolBaseDensity
                property real aerosolHeightScale: tables.aerosolHeightScale
                property real aerosolBackgroundDividedByBaseDensity: tables.aerosolBackgroundDividedByBaseDensity
                property real ozoneMeanMonthlyDobson: tables.ozoneMeanMonthlyDobson
                property real aerosolTurbidity: tables.aerosolTurbidity
                property vector4d aerosolAbsorptionCrossSection: tables.aerosolAbsorptionCrossSection
                property vector4d aerosolScatteringCrossSection: tables.aerosolScatteringCrossSection
                property vector4d groundAlbedo: tables.groundAlbedo
                property int aerosolType: tables.aerosolType
                property real eyeAltitude: tables.eyeAltitude
                property vector3d sunDirection: tables.sunDirection
                property Texture transmittanceBuffer: tables.transmittanceTable
            }
        }
    }
}
