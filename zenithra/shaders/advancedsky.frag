// Sky background: per view direction, the sky's radiance from the sky-view table, the sun
// disk with its glow and, when enabled, a layer of volumetric cumulus clouds marched through
// the noise volume. Writes linear HDR colour scaled by 0.1 (the table's W m^-2 sr^-1 to the
// display units the environment's exposure and tone mapping expect), alpha 1.
//
// Directions arrive in the world frame (y up). The cloud march works in the world frame in
// km with the planet's centre at the origin and the observer at (0, EARTH_RADIUS + eyeAltitude,
// 0), whatever the camera's position in the scene.
#define ENABLE_SPECTRAL 1
#define ENABLE_AEROSOLS 1
#define ENABLE_MULTIPLE_SCATTERING 1
#include "atmosphere.glsl"

// Sky-view table coordinates of a unit world direction: the table's inverse mapping
// (atmosphere.glsl) of the direction in the atmosphere frame, world (x, y, z) being
// atmosphere (-x, -z, y). The table's azimuth seam lies along world -x.
vec2 sampleSphericalMap(vec3 d)
{
    return skyViewUvFromDirection(vec3(-d.x, -d.z, d.y));
}

// Easing curve of the glow around the sun disk, x in [0, 1], shape c: c in (0, 1) eases
// out, c >= 1 eases in, c < 0 eases in and out symmetric about x = 0.5, c = 0 is flat 0.
float ease(float x, float c)
{
    x = clamp(x, 0.0, 1.0);
    if (c > 0.0 && c < 1.0)
        return 1.0 - pow(1.0 - x, 1.0 / c);
    if (c >= 1.0)
        return pow(x, c);
    if (c < 0.0) {
        if (x < 0.5)
            return 0.5 * pow(2.0 * x, -c);
        return 0.5 + 0.5 * (1.0 - pow(1.0 - 2.0 * (x - 0.5), -c));
    }
    return 0.0;
}

float remap01(float x, float lo, float hi)
{
    return clamp((x - lo) / max(hi - lo, 1e-5), 0.0, 1.0);
}

// Cloud density (0 .. 1.6 x cloudDensityScale) at world point p (km) with height fraction hf
// in the layer. One noise tile is cloudScale km wide; the noise's axes run along world x,
// y (up) and z. The warp and coverage reads run at 0.35 and 0.2 times the base frequency,
// so the pattern as a whole repeats only every 20 tiles.
float cloudDensityAt(vec3 p, float hf)
{
    vec3 local = vec3(p.x, p.y - EARTH_RADIUS, p.z);
    // The fixed offset (km) moves the observer's column away from the noise's origin.
    vec3 base = (local + vec3(cloudWindOffset.x + 73.5, 0.0, cloudWindOffset.y + 41.2))
            / max(cloudScale, 1e-3);
    base.y += cloudTimeOffset;

    vec3 warp = textureLod(noiseVolume, base * 0.35 + vec3(7.2, 1.1, 13.5), 0.0).gba;
    vec3 q = base + (warp - 0.5) * 0.35;

    float coverage = textureLod(noiseVolume, q * 0.2 + vec3(1.7, 0.31, 2.3), 0.0).r;
    float threshold = 0.85 * (1.0 - cloudCoverage);
    float shape = remap01(coverage, threshold, threshold + 0.10);
    if (shape < 0.001)
        return 0.0;

    // Rises over the lowest 5 % of the layer, flat to 40 %, zero at the tops and outside.
    float profile = smoothstep(0.0, 0.05, hf) * (1.0 - smoothstep(0.4, 1.0, hf));
    vec4 detail = textureLod(noiseVolume, q, 0.0);
    float erosion = 0.5 * detail.g + 0.3 * detail.b + 0.2 * detail.a;
    float erosionStrength = 0.1 + 0.4 * (1.0 - smoothstep(0.0, 1.0, hf)); // undersides carved hardest
    return clamp(shape * profile - erosion * erosionStrength, 0.0, 1.0) * cloudDensityScale * 1.6;
}

float cloudHeightFraction(vec3 p)
{
    return (length(p) - EARTH_RADIUS - cloudBottomKm) / max(cloudTopKm - cloudBottomKm, 1e-3);
}

// Marches the view ray (ro, d) through the cloud layer. Returns the light the clouds scatter
// toward the observer (rgb, the table's units) and the fraction T of the light from behind
// the layer that passes (a). The clouds scatter all they extinguish; the sun light takes a
// two-octave multiple-scattering approximation with a two-lobe phase function, a powder
// brightening and a silver lining; ambient light from the sky is not self-shadowed.
vec4 raymarchClouds(vec3 ro, vec3 d, vec3 sunDir, vec3 sunRadiance,
                    vec3 skyZenith, vec3 skyGround, vec3 skySunSide)
{
    const int MS_COUNT = 2;   // octaves of the multiple-scattering approximation
    const float MS_A = 0.1;   // per-octave factor on the optical depth toward the sun
    const float MS_B = 1.0;   // per-octave factor on the octave's contribution
    const float MS_C = 0.4;   // per-octave factor on the phase asymmetries
    const float gBack = -0.3; // asymmetry of the backward lobe
    const float backLobeBlend = 0.2;

    float T = 1.0;
    vec3 light = vec3(0.0);
    if (cloudCoverage <= 0.0 || cloudDensityScale <= 0.0 || d.y <= 0.0)
        return vec4(light, T);

    // From below the base: tStart where the ray crosses the base, tEnd where it leaves
    // through the tops. From at or above the base both fail, so there are no clouds.
    float tStart = raySphereIntersection(ro, d, EARTH_RADIUS + cloudBottomKm);
    float tEnd = raySphereIntersection(ro, d, EARTH_RADIUS + cloudTopKm);
    if (tStart < 0.0 || tEnd < 0.0 || tEnd <= tStart)
        return vec4(light, T);
    tEnd = min(tEnd, tStart + cloudMaxDistanceKm);

    int steps = max(cloudPrimarySteps, 1);
    int lightSteps = max(cloudLightSteps, 1);
    float stepLength = (tEnd - tStart) / float(steps);                             // km
    float lightStepLength = (cloudTopKm - cloudBottomKm) / float(lightSteps);      // km
    float cosView = dot(d, sunDir);

    for (int i = 0; i < steps; ++i) {
        float t = tStart + (float(i) + 0.5) * stepLength;
        vec3 p = ro + t * d;
        float hf = cloudHeightFraction(p);
        float fade = 1.0 - smoothstep(0.5 * cloudMaxDistanceKm, cloudMaxDistanceKm, t);
        float density = cloudDensityAt(p, hf) * fade;
        if (density <= 1e-4)
            continue;
        float stepTransmittance = exp(-density * cloudExtinction * stepLength);

        // Optical depth toward the sun over one layer thickness, without the distance fade.
        float sunOpticalDepth = 0.0;
        for (int j = 0; j < lightSteps; ++j) {
            vec3 pj = p + sunDir * lightStepLength * (float(j) + 0.5);
            sunOpticalDepth += cloudDensityAt(pj, cloudHeightFraction(pj)) * cloudExtinction * lightStepLength;
        }

        vec3 sunLight = vec3(0.0);
        float a = 1.0;
        float b = 1.0;
        float c = 1.0;
        for (int octave = 0; octave < MS_COUNT; ++octave) {
            // The cosine between the view ray and the direction toward the sun is the
            // scattering cosine of sunlight turned toward the camera.
            float phase = (1.0 - backLobeBlend) * henyeyGreensteinPhase(c * cloudPhaseG, cosView)
                    + backLobeBlend * henyeyGreensteinPhase(c * gBack, cosView);
            sunLight += b * phase * exp(-sunOpticalDepth * a) * sunRadiance;
            a *= MS_A;
            b *= MS_B;
            c *= MS_C;
        }
        sunLight *= max(1.0, sqrt(20.0 * density));                       // powder
        sunLight += pow(clamp(cosView, 0.0, 1.0), 4.0)                     // silver lining
                * (1.0 - exp(-2.0 * sunOpticalDepth)) * sunRadiance;
        vec3 ambient = 0.6 * mix(skyGround, skyZenith, clamp(hf, 0.0, 1.0))
                + 0.6 * skySunSide * clamp(0.5 * cosView + 0.5, 0.0, 1.0);

        light += (sunLight + ambient) * (1.0 - stepTransmittance) * T;
        T *= stepTransmittance;
        if (T < 0.01) {
            T = 0.0;
            break;
        }
    }
    return vec4(light, T);
}

void MAIN()
{
    const float SUN_RADIANCE_SCALE = 100.0; // sun radiance that lights the clouds, table units

    vec3 d = normalize(qt_eyeDir);
    vec3 sky = texture(skytextureBuffer, sampleSphericalMap(d)).rgb;
    vec3 sunWorld = normalize(vec3(-sunDirection.x, sunDirection.z, -sunDirection.y));
    vec3 tint = sunColor * sunEnergy;

    // The disk and glow get no transmittance (the table reddens the sky, not the disk) and
    // show only above the world's horizontal plane, wherever the sun stands.
    vec3 sunCol = vec3(0.0);
    if (d.y > 0.0) {
        float angleDeg = degrees(acos(clamp(dot(sunWorld, d), -1.0, 1.0)));
        if (angleDeg < sunDiskInnerAngle) {
            sunCol = tint * sunAlpha;
        } else if (angleDeg < sunDiskOuterAngle) {
            float x = (angleDeg - sunDiskInnerAngle) / (sunDiskOuterAngle - sunDiskInnerAngle);
            sunCol = tint * sunAlpha * (1.0 - ease(x, sunDiskFalloff));
        }
    }

    float cloudTransmittance = 1.0;
    vec3 cloudLight = vec3(0.0);
    if (cloudsEnabled) {
        // A cheap analytic reddening of the sun when low: the slant runs from 1/1.025 at
        // the zenith to 40 on or below the horizon (no night for the cloud lighting).
        float sunCosZenith = max(sunWorld.y, 0.0);
        float slant = 1.0 / max(sunCosZenith + 0.025, 0.025);
        vec3 attenuation = exp(-slant * vec3(0.05, 0.15, 0.40));
        vec3 sunRadiance = sunColor * sunEnergy * attenuation * SUN_RADIANCE_SCALE;

        vec3 skyZenith = texture(skytextureBuffer, sampleSphericalMap(vec3(0.0, 1.0, 0.0))).rgb;
        vec3 skyGround = texture(skytextureBuffer, sampleSphericalMap(normalize(vec3(0.0, -0.25, 0.0)))).rgb;
        vec3 skySunSide = texture(skytextureBuffer,
                sampleSphericalMap(normalize(sunWorld + vec3(0.0, 0.1, 0.0)))).rgb;

        vec3 observer = vec3(0.0, EARTH_RADIUS + eyeAltitude, 0.0);
        vec4 clouds = raymarchClouds(observer, d, sunWorld, sunRadiance, skyZenith, skyGround, skySunSide);
        cloudLight = clouds.rgb;
        cloudTransmittance = clouds.a;
    }

    vec3 colour = max(sky * cloudTransmittance + sunCol * cloudTransmittance + cloudLight, vec3(0.0));
    FRAGCOLOR = vec4(0.1 * colour, 1.0);
}
