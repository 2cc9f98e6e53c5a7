// The sky viewer's sky: the whole parameter set of the atmosphere and the clouds with its
// defaults, the clouds' noise volume and the two look-up tables rendered from it.
// Units: lengths in km, angles in degrees, densities in particles per km^3; a vector4d of
// spectral quantities holds the samples at 630, 560, 490 and 430 nm in that order.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick3D
import Quick3DCompat
import Example

CompatSkyMaterial {
    id: root

    // The node whose orientation gives the sun's direction (its forward is the sunlight's).
    required property Node skyLight

    fragmentShader: "advancedsky.frag"
    iblSampleCount: 128
    // The clouds' march is the costly part of the sky: with them on, the screen-space modes
    // march a fraction of the pixels per frame and reproject the rest (Quick3DCompat).
    screenSpaceReprojection: cloudsEnabled

    property int lutSize: 128          // sky-view table width and height, texels
    property int lutSizeTransmit: 128  // transmittance table width and height, texels
    property real aerosolBaseDensity: 1.3681e20
    property real aerosolBackgroundDensity: 2e6
    property real aerosolHeightScale: 0.73  // km
    property real aerosolBackgroundDividedByBaseDensity: aerosolBackgroundDensity / aerosolBaseDensity
    property real ozoneMeanMonthlyDobson: 347
    property real aerosolTurbidity: 1
    property vector4d aerosolAbsorptionCrossSection: Qt.vector4d(2.8722e-24, 4.6168e-24, 7.9706e-24, 1.3578e-23)
    property vector4d aerosolScatteringCrossSection: Qt.vector4d(1.5908e-22, 1.7711e-22, 2.0942e-22, 2.4033e-22)
    property vector4d groundAlbedo: Qt.vector4d(0.3, 0.3, 0.3, 0.3)
    property int aerosolType: 8        // 0: height-independent background profile, else exponential
    property real eyeAltitude: 0.05    // km
    property real sunEnergy: 1.0
    property vector3d sunColor: Qt.vector3d(1, 1, 1)
    // Toward the sun in the atmosphere frame: -forward with y and z swapped, z up.
    property vector3d sunDirection: Qt.vector3d(skyLight.forward.x, skyLight.forward.z, -skyLight.forward.y)
    property real sunDiskInnerAngle: 1.5   // degrees
    property real sunDiskOuterAngle: 10.0  // degrees
    property real sunDiskFalloff: 0.05
    property real sunAlpha: 1.0
    property bool cloudsEnabled: false
    property real cloudCoverage: 0.4
    property real cloudDensityScale: 1.6
    property real cloudBottomKm: 3.3
    property real cloudTopKm: 4.9
    property real cloudScale: 6.0          // km per noise tile horizontally
    property vector2d cloudWindOffset: Qt.vector2d(0.0, 0.0)  // km, along world x and z
    property real cloudTimeOffset: 0.0     // noise tiles along the volume's second axis
    property real cloudExtinction: 0.7     // per km per unit of cloud density
    property real cloudPhaseG: 0.45
    property int cloudPrimarySteps: 64
    property int cloudLightSteps: 4
    property real cloudMaxDistanceKm: 80.0
    property Texture noiseVolume: Texture {
        tilingModeHorizontal: Texture.Repeat
        tilingModeVertical: Texture.Repeat
        magFilter: Texture.Linear
        minFilter: Texture.Linear
        textureData: CloudNoiseTextureData {}
    }
    // A look-up table whose shader reads the medium: it declares the medium's eight
    // parameters, bound to the sky's (every declared property reaches the shader as a
    // uniform of the same name).
    component MediumTable: QuadTextureProvider {
        format: Buffer.RGBA16F

        property real aerosolBaseDensity: root.aerosolBaseDensity
        property real aerosolHeightScale: root.aerosolHeightScale
        property real aerosolBackgroundDividedByBaseDensity: root.aerosolBackgroundDividedByBaseDensity
        property real ozoneMeanMonthlyDobson: root.ozoneMeanMonthlyDobson
        property real aerosolTurbidity: root.aerosolTurbidity
        property vector4d aerosolAbsorptionCrossSection: root.aerosolAbsorptionCrossSection
        property vector4d aerosolScatteringCrossSection: root.aerosolScatteringCrossSection
        property int aerosolType: root.aerosolType
    }

    // The sky-view table: the sky's radiance for every view direction from the observer,
    // rendered again whenever the sun or the medium changes. Each provider declares only the
    // parameters its shader reads, so that a change of anything else (the sun for the
    // transmittance table, the sun disk and the clouds for both) renders neither table again.
    property Texture skytextureBuffer: Texture {
        tilingModeHorizontal: Texture.ClampToEdge
        tilingModeVertical: Texture.ClampToEdge
        textureProvider: MediumTable {
            id: skyViewProvider
            fragmentShader: "skytexture.frag"
            width: root.lutSize
            height: root.lutSize

            // The transmittance table: the medium's transmittance from a point to the top
            // of the atmosphere, by zenith cosine and altitude; depends on the medium only.
            property Texture transmittanceBuffer: Texture {
                tilingModeHorizontal: Texture.ClampToEdge
                tilingModeVertical: Texture.ClampToEdge
                textureProvider: MediumTable {
                    id: transmittanceProvider
                    fragmentShader: "transmittance.frag"
                    width: root.lutSizeTransmit
                    height: root.lutSizeTransmit
                }
            }
            property vector4d groundAlbedo: root.groundAlbedo
            property real eyeAltitude: root.eyeAltitude
            property vector3d sunDirection: root.sunDirection
        }
    }
}
