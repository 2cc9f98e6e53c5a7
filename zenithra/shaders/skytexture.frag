// Sky-view table: the linear sRGB radiance of the sky (W m^-2 sr^-1) seen by an observer at
// eyeAltitude km, for every direction, laid out by skyViewDirectionFromUv (atmosphere.glsl:
// u the azimuth, v the elevation, finest near the horizon). Single scattering by molecules
// and aerosols plus the analytic multiple-scattering term, marched at four spectral samples.
#define ENABLE_SPECTRAL 1
#define ENABLE_AEROSOLS 1
#define ENABLE_MULTIPLE_SCATTERING 1
#include "atmosphere.glsl"

const int IN_SCATTERING_STEPS = 16;

// Spectral radiance scattered toward `origin` along the unit ray `dir` over its first
// `pathLength` km. Each step integrates source x view transmittance in closed form for a
// source and extinction constant across the step, which conserves energy however long the
// step is (the rays near the horizon run for hundreds of km).
vec4 computeInscattering(vec3 origin, vec3 dir, float pathLength)
{
    float cosTheta = dot(-dir, sunDirection);
    float molecularPhase = molecularPhaseFunction(cosTheta);
    float aerosolPhase = aerosolPhaseFunction(cosTheta);
    float stepLength = pathLength / float(IN_SCATTERING_STEPS); // km

    vec4 groundZenithTransmittance = transmittanceFromLut(transmittanceBuffer, 1.0, 0.0);

    vec4 radiance = vec4(0.0);
    vec4 viewTransmittance = vec4(1.0);
    for (int i = 0; i < IN_SCATTERING_STEPS; ++i) {
        vec3 x = origin + (float(i) + 0.5) * stepLength * dir;
        float r = length(x);
        float h = r - EARTH_RADIUS;
        float normalizedHeight = h / ATMOSPHERE_THICKNESS;
        float sunCosZenith = dot(x / r, sunDirection);

        vec4 aerosolAbsorption, aerosolScattering, molecularAbsorption, molecularScattering, extinction;
        getAtmosphereCollisionCoefficients(h, aerosolAbsorptionCrossSection,
                aerosolScatteringCrossSection, aerosolBaseDensity, aerosolHeightScale,
                aerosolBackgroundDividedByBaseDensity, aerosolType, ozoneMeanMonthlyDobson,
                aerosolTurbidity, aerosolAbsorption, aerosolScattering, molecularAbsorption,
                molecularScattering, extinction);

        vec4 sunTransmittance = transmittanceFromLut(transmittanceBuffer, sunCosZenith, normalizedHeight);
        vec4 multipleScattering = getMultipleScattering(transmittanceBuffer, sunCosZenith,
                normalizedHeight, r, groundAlbedo, groundZenithTransmittance);
        vec4 source = sunSpectralIrradiance
                * (molecularScattering * (molecularPhase * sunTransmittance + multipleScattering)
                   + aerosolScattering * (aerosolPhase * sunTransmittance + multipleScattering));
        vec4 stepTransmittance = exp(-stepLength * extinction);
        vec4 integratedSource = (source - source * stepTransmittance) / max(extinction, vec4(1e-7));
        radiance += viewTransmittance * integratedSource;
        viewTransmittance *= stepTransmittance;
    }
    return radiance;
}

// Distance along the unit ray from an origin outside the atmosphere to where it leaves the
// outer sphere (the far root); only called for rays that enter it.
float atmosphereExitDistance(vec3 origin, vec3 dir)
{
    float b = dot(origin, dir);
    float c = dot(origin, origin) - ATMOSPHERE_RADIUS * ATMOSPHERE_RADIUS;
    return -b + sqrt(max(b * b - c, 0.0));
}

void MAIN()
{
    vec3 observer = vec3(0.0, 0.0, EARTH_RADIUS + eyeAltitude);
    vec3 dir = skyViewDirectionFromUv(INPUT_UV);

    float atmosDist = raySphereIntersection(observer, dir, ATMOSPHERE_RADIUS);
    float groundDist = raySphereIntersection(observer, dir, EARTH_RADIUS);

    vec3 start = observer;
    float pathLength;
    if (eyeAltitude < ATMOSPHERE_THICKNESS) {
        pathLength = groundDist < 0.0 ? atmosDist : groundDist;
    } else {
        if (atmosDist < 0.0) {
            FRAGCOLOR = vec4(0.0, 0.0, 0.0, 1.0);
            return;
        }
        // Start 1 m inside the atmosphere. The distance to where the ray leaves again is
        // taken from the observer's far intersection with the outer sphere rather than by
        // intersecting again from the start: single precision cannot tell a point 1 m inside
        // a 6471 km sphere from one on it (|x|^2 - R^2 rounds in steps of 4 km^2), and the
        // second intersection then returns ~0 and leaves the ray black.
        start = observer + (atmosDist + 0.001) * dir;
        pathLength = groundDist < 0.0 ? atmosphereExitDistance(observer, dir) - (atmosDist + 0.001)
                                      : groundDist - atmosDist;
    }
    FRAGCOLOR = vec4(linearSrgbFromSpectralSamples(computeInscattering(start, dir, pathLength)), 1.0);
}
