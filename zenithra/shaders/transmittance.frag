// Transmittance table: per texel, the fraction of sunlight at each spectral sample that
// survives the straight path from a point to the top of the atmosphere toward the sun.
// u is the sun's zenith cosine (mu = 2u - 1: 0 nadir, 0.5 horizon, 1 zenith), v the
// normalised altitude (r = EARTH_RADIUS + 100 v km). Depends on the medium parameters only.
#define ENABLE_SPECTRAL 1
#define ENABLE_AEROSOLS 1
#include "atmosphere.glsl"

const int TRANSMITTANCE_STEPS = 32;

void MAIN()
{
    float mu = 2.0 * INPUT_UV.x - 1.0;
    vec3 sunDir = vec3(-sqrt(max(1.0 - mu * mu, 0.0)), 0.0, mu);
    vec3 origin = vec3(0.0, 0.0, EARTH_RADIUS + INPUT_UV.y * (ATMOSPHERE_RADIUS - EARTH_RADIUS));

    // The origin lies inside the outer sphere, so this is where the path leaves it. There is
    // no ground test: a path through the planet counts its buried samples at sea level,
    // which drives the transmittance toward a sun behind the planet to practically zero.
    float pathLength = raySphereIntersection(origin, sunDir, ATMOSPHERE_RADIUS); // km
    float stepLength = pathLength / float(TRANSMITTANCE_STEPS);                  // km

    vec4 opticalDepth = vec4(0.0);
    for (int i = 0; i < TRANSMITTANCE_STEPS; ++i) {
        vec3 x = origin + (float(i) + 0.5) * stepLength * sunDir;
        float h = length(x) - EARTH_RADIUS;
        vec4 aerosolAbsorption, aerosolScattering, molecularAbsorption, molecularScattering, extinction;
        getAtmosphereCollisionCoefficients(h, aerosolAbsorptionCrossSection,
                aerosolScatteringCrossSection, aerosolBaseDensity, aerosolHeightScale,
                aerosolBackgroundDividedByBaseDensity, aerosolType, ozoneMeanMonthlyDobson,
                aerosolTurbidity, aerosolAbsorption, aerosolScattering, molecularAbsorption,
                molecularScattering, extinction);
        opticalDepth += extinction * stepLength;
    }
    FRAGCOLOR = exp(-opticalDepth);
}
