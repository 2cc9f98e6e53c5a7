// Evaluates one function of the atmosphere medium model per texel, chosen by `probe`, so
// that the tests read back what the GLSL itself computes (the functions live only there).
// Arguments run along u from argumentRange.x to argumentRange.y at texel centres.
#define ENABLE_SPECTRAL 1
#define ENABLE_AEROSOLS 1
#define ENABLE_MULTIPLE_SCATTERING 1
#include "atmosphere.glsl"

void MAIN()
{
    float argument = mix(argumentRange.x, argumentRange.y, INPUT_UV.x);
    vec4 result = vec4(0.0);
    if (probe == 0) {
        // Collision coefficients at altitude `argument` km, one row band per output:
        // aerosol absorption, aerosol scattering, molecular absorption, molecular
        // scattering, extinction (v bands of 1/5).
        vec4 coefficients[5];
        getAtmosphereCollisionCoefficients(argument, aerosolAbsorptionCrossSection,
                aerosolScatteringCrossSection, aerosolBaseDensity, aerosolHeightScale,
                aerosolBackgroundDividedByBaseDensity, aerosolType, ozoneMeanMonthlyDobson,
                aerosolTurbidity, coefficients[0], coefficients[1], coefficients[2],
                coefficients[3], coefficients[4]);
        result = coefficients[clamp(int(INPUT_UV.y * 5.0), 0, 4)];
    } else if (probe == 1) {
        result = vec4(raySphereIntersection(rayOrigin, rayDirection, sphereRadius));
    } else if (probe == 2) {
        result = vec4(molecularPhaseFunction(argument), aerosolPhaseFunction(argument), 0.0, 0.0);
    } else if (probe == 3) {
        result = vec4(linearSrgbFromSpectralSamples(spectrum), 0.0);
    } else if (probe == 4) {
        // Multiple scattering for a sun zenith cosine `argument` at normalised altitude
        // lutAltitude.
        result = getMultipleScattering(transmittanceBuffer, argument, lutAltitude,
                EARTH_RADIUS + lutAltitude * ATMOSPHERE_THICKNESS, groundAlbedo,
                transmittanceFromLut(transmittanceBuffer, 1.0, 0.0));
    } else if (probe == 5) {
        // Table lookup for a cosine `argument` and the normalised altitude along v,
        // from lutAltitudeRange.x to .y.
        result = transmittanceFromLut(transmittanceBuffer, argument,
                mix(lutAltitudeRange.x, lutAltitudeRange.y, INPUT_UV.y));
    } else if (probe == 6) {
        // The sky-view table's direction of this texel's uv and the uv read back from it.
        vec3 dir = skyViewDirectionFromUv(INPUT_UV);
        result = vec4(skyViewUvFromDirection(dir), dir.x, dir.z);
    }
    FRAGCOLOR = result;
}
