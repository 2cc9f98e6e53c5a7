// The sky's two tables as the sky material wires them: the transmittance provider, and the
// sky-view provider reading its texture, both fed from the parameters declared here with
// the sky material's defaults. Tests set the parameters and read the providers back.
import QtQuick
import QtQuick3D
import Quick3DCompat

Node {
    id: root

    property int lutSize: 128
    property int lutSizeTransmit: 128
    property real aerosolBaseDensity: 1.3681e20
    property real aerosolBackgroundDensity: 2e6
    property real aerosolHeightScale: 0.73
    property real aerosolBackgroundDividedByBaseDensity: aerosolBackgroundDensity / aerosolBaseDensity
    property real ozoneMeanMonthlyDobson: 347
    property real aerosolTurbidity: 1
    property vector4d aerosolAbsorptionCrossSection: Qt.vector4d(2.8722e-24, 4.6168e-24, 7.9706e-24, 1.3578e-23)
    property vector4d aerosolScatteringCrossSection: Qt.vector4d(1.5908e-22, 1.7711e-22, 2.0942e-22, 2.4033e-22)
    property vector4d groundAlbedo: Qt.vector4d(0.3, 0.3, 0.3, 0.3)
    property int aerosolType: 8
    property real eyeAltitude: 0.05
    property vector3d sunDirection: Qt.vector3d(0, 0, 1)

    readonly property QtObject transmittance: transmittanceProvider
    readonly property QtObject skyView: skyViewProvider
    readonly property Texture transmittanceTable: transmittanceTexture
    readonly property Texture skyViewTable: skyViewTexture

    Texture {
        id: transmittanceTexture
        tilingModeHorizontal: Texture.ClampToEdge
        tilingModeVertical: Texture.ClampToEdge
        textureProvider: QuadTextureProvider {
            id: transmittanceProvider
            fragmentShader: "transmittance.frag"
            format: Buffer.RGBA16F
            width: root.lutSizeTransmit
            height: root.lutSizeTransmit

            property real aerosolBaseDensity: root.aerosolBaseDensity
            property real aerosolBackgroundDensity: root.aerosolBackgroundDensity
            property real aerosolHeightScale: root.aerosolHeightScale
            property real aerosolBackgroundDividedByBaseDensity: root.aerosolBackgroundDividedByBaseDensity
            property real ozoneMeanMonthlyDobson: root.ozoneMeanMonthlyDobson
            property real aerosolTurbidity: root.aerosolTurbidity
            property vector4d aerosolAbsorptionCrossSection: root.aerosolAbsorptionCrossSection
            property vector4d aerosolScatteringCrossSection: root.aerosolScatteringCrossSection
            property vector4d groundAlbedo: root.groundAlbedo
            property int aerosolType: root.aerosolType
            // Carried, not read: the table must not change with them.
            property real eyeAltitude: root.eyeAltitude
            property vector3d sunDirection: root.sunDirection
        }
    }

    Texture {
        id: skyViewTexture
        tilingModeHorizontal: Texture.ClampToEdge
        tilingModeVertical: Texture.ClampToEdge
        textureProvider: QuadTextureProvider {
            id: skyViewProvider
            fragmentShader: "skytexture.frag"
            format: Buffer.RGBA16F
            width: root.lutSize
            height: root.lutSize

            property real aerosolBaseDensity: root.aerosolBaseDensity
            property real aerosolHeightScale: root.aerosolHeightScale
            property real aerosolBackgroundDividedByBaseDensity: root.aerosolBackgroundDividedByBaseDensity
            property real ozoneMeanMonthlyDobson: root.ozoneMeanMonthlyDobson
            property real aerosolTurbidity: root.aerosolTurbidity
            property vector4d aerosolAbsorptionCrossSection: root.aerosolAbsorptionCrossSection
            property vector4d aerosolScatteringCrossSection: root.aerosolScatteringCrossSection
            property vector4d groundAlbedo: root.groundAlbedo
            property int aerosolType: root.aerosolType
            property real eyeAltitude: root.eyeAltitude
            property vector3d sunDirection: root.sunDirection
            property Texture transmittanceBuffer: transmittanceTexture
        }
    }
}
