// Light arriving at a point of the fog and scattered toward the camera.
//
// A light is FOG_LIGHT_VEC4S vec4 values in `lightData`:
//   [0] position.xyz (scene units), type (0 directional, 1 point, 2 spot)
//   [1] forward.xyz (the direction it shines), cos of the outer half cone angle
//   [2] right.xyz, cos of the inner half cone angle
//   [3] up.xyz, IES profile (-1: none)
//   [4] colour.rgb (linear, times brightness), IES intensity
//   [5] constant, linear, quadratic fade
// Distance falloff as the engine's: 1 / (constant + linear d + quadratic d^2), d in units of
// FOG_FADE_LENGTH scene units.
// IES atlas: see iesatlas.h. Vertical angle 0 = the light's forward (nadir), horizontal angle
// measured from the light's right axis toward its up axis.

const float FOG_FADE_LENGTH = 100.0;   // scene units
const float PI = 3.14159265;

// Henyey-Greenstein phase function of asymmetry g, per steradian; cosTheta between the light's
// travel and the direction toward the camera.
float phaseHenyeyGreenstein(float g, float cosTheta)
{
    float g2 = g * g;
    float denominator = max(1.0 + g2 - 2.0 * g * cosTheta, 1e-4);
    return (1.0 - g2) / (4.0 * PI * denominator * sqrt(denominator));
}

// The medium's phase function (its two lobes mixed by their share of the scattering), per
// steradian.
float mediumPhase(FogMedium m, float cosTheta)
{
    return mix(phaseHenyeyGreenstein(m.phaseG.y, cosTheta), phaseHenyeyGreenstein(m.phaseG.x, cosTheta),
               m.phaseWeight);
}

float iesTexel(int profile, int row, int column)
{
    row = (row % IES_ATLAS_ROWS_PER_PROFILE + IES_ATLAS_ROWS_PER_PROFILE) % IES_ATLAS_ROWS_PER_PROFILE;
    return texelFetch(iesAtlas, ivec2(column, profile * IES_ATLAS_ROWS_PER_PROFILE + row), 0).r;
}

// The profile's normalised candela toward the light-frame direction, bilinear.
float iesFactor(int profile, vec3 directionLight, vec3 forward, vec3 right, vec3 up)
{
    float verticalDeg = degrees(acos(clamp(dot(directionLight, forward), -1.0, 1.0)));
    float horizontalDeg = degrees(atan(dot(directionLight, up), dot(directionLight, right)));
    float column = verticalDeg / 180.0 * float(IES_ATLAS_WIDTH - 1);
    float row = (horizontalDeg < 0.0 ? horizontalDeg + 360.0 : horizontalDeg) / 360.0 * float(IES_ATLAS_ROWS_PER_PROFILE);
    int c0 = int(floor(column)), r0 = int(floor(row));
    int c1 = min(c0 + 1, IES_ATLAS_WIDTH - 1);
    float fc = column - float(c0), fr = row - float(r0);
    return mix(mix(iesTexel(profile, r0, c0), iesTexel(profile, r0, c1), fc),
               mix(iesTexel(profile, r0 + 1, c0), iesTexel(profile, r0 + 1, c1), fc), fr);
}

// Fraction of light `lightIndex` that reaches the point past the occluders (1: unshadowed);
// froxel_shadows.glsl (the benchmark's per-pixel baseline defines it as 1).
float lightVisibility(int lightIndex, vec3 positionScene);

// Fraction of a light's radiance that the fog between the point and the light lets through, for
// a light `lightDistance` scene units away toward the unit `towardLight` (the sun: FOG_SUN_DISTANCE);
// froxel_selfshadow.glsl (the benchmark's per-pixel baseline defines it as 1).
float fogTransmittanceTowardLight(vec3 positionScene, vec3 towardLight, float lightDistance);
const float FOG_SUN_DISTANCE = 1e20; // scene units: beyond any path through the fog

// Radiance that light `lightIndex` scatters toward the camera at a point of the fog of medium
// `m`, per unit of scattering coefficient, past the occluders.
vec3 lightContribution(int lightIndex, vec3 positionScene, vec3 towardCamera, FogMedium m)
{
    int b = lightIndex * FOG_LIGHT_VEC4S;
    vec4 positionType = lightData[b];
    vec4 forwardOuter = lightData[b + 1];
    vec4 rightInner = lightData[b + 2];
    vec4 upIes = lightData[b + 3];
    vec4 colorIntensity = lightData[b + 4];
    vec3 fade = lightData[b + 5].xyz;
    int type = int(positionType.w);

    vec3 travel; // direction the light travels at the point
    float lightDistance = FOG_SUN_DISTANCE; // scene units
    float amount = 1.0;
    if (type == 0) {
        travel = forwardOuter.xyz;
    } else {
        vec3 fromLight = positionScene - positionType.xyz;
        float d = length(fromLight);
        lightDistance = d;
        travel = fromLight / max(d, 1e-4);
        float dFade = d / FOG_FADE_LENGTH;
        amount = 1.0 / max(fade.x + fade.y * dFade + fade.z * dFade * dFade, 1e-4);
        if (type == 2) {
            float cosAngle = dot(travel, forwardOuter.xyz);
            // Smooth in the cosine from the outer to the inner cone, as the engine lights
            // surfaces.
            float width = rightInner.w - forwardOuter.w;
            amount *= width > 1e-5 ? smoothstep(forwardOuter.w, rightInner.w, cosAngle)
                                   : step(forwardOuter.w, cosAngle);
        }
        int profile = int(upIes.w);
        if (profile >= 0 && amount > 0.0)
            amount *= iesFactor(profile, travel, forwardOuter.xyz, rightInner.xyz, upIes.xyz) * colorIntensity.w;
    }
    if (amount > 0.0)
        amount *= lightVisibility(lightIndex, positionScene);
    if (amount > 0.0)
        amount *= fogTransmittanceTowardLight(positionScene, -travel, lightDistance);
    if (amount <= 0.0)
        return vec3(0.0);
    return colorIntensity.rgb * amount * mediumPhase(m, dot(travel, towardCamera));
}

// Radiance scattered toward the camera per unit of scattering coefficient, summed over the
// lights whose bit is set in `lights` (FOG_ALL_LIGHTS: every light) and the ambient light
// (`sceneTerms.rgb`, the same from every direction, so the phase function integrates to 1).
const uint FOG_ALL_LIGHTS = 0xffffffffu;

vec3 inScatteredLight(vec3 positionScene, vec3 towardCamera, uint lights, FogMedium m)
{
    vec3 sum = sceneTerms.rgb;
    for (int i = 0; i < lightCount; ++i) {
        if ((lights & (1u << uint(i))) != 0u)
            sum += lightContribution(i, positionScene, towardCamera, m);
    }
    return sum;
}

// What a point of the fog sends toward the camera per scene unit: the light its medium scatters
// and the light it emits.
vec3 fogSource(FogMedium m, vec3 positionScene, vec3 towardCamera, uint lights)
{
    vec3 scattered = m.extinction > 0.0 ? m.scattering * inScatteredLight(positionScene, towardCamera, lights, m) : vec3(0.0);
    return scattered + m.emission;
}

// Light culling: below this radiance per unit of scattering (the scale of lightContribution) a
// light counts as out of reach. With an albedo of at most 1 the fog cannot show more than this
// of a light's radiance, so even 16 lights at the bound stay within one 8-bit step at black
// (sRGB 1/255 is linear 3.0e-4).
const float FOG_LIGHT_NEGLIGIBLE = 2e-5;

// False only if light `lightIndex` adds nothing visible anywhere in the sphere (centre,
// radius), scene units: outside a spot's outer cone (exactly nothing) or where even the
// nearest point of the sphere is so far that the distance falloff leaves less than
// FOG_LIGHT_NEGLIGIBLE. Conservative: true whenever in doubt.
bool lightReaches(int lightIndex, vec3 centre, float radius)
{
    int b = lightIndex * FOG_LIGHT_VEC4S;
    vec4 positionType = lightData[b];
    int type = int(positionType.w);
    if (type == 0)
        return true;
    vec3 fromLight = centre - positionType.xyz;
    float distanceToCentre = length(fromLight);
    vec3 fade = lightData[b + 5].xyz;
    vec4 colorIntensity = lightData[b + 4];
    // Largest radiance in the sphere: the falloff at its nearest point (fades of either sign
    // give no bound), times the brightest channel, the profile's peak and the largest peak of
    // the volumes' phase functions (`sceneTerms.w`).
    if (all(greaterThanEqual(fade, vec3(0.0)))) {
        float dFade = max(distanceToCentre - radius, 0.0) / FOG_FADE_LENGTH;
        float falloff = 1.0 / max(fade.x + fade.y * dFade + fade.z * dFade * dFade, 1e-4);
        float profile = lightData[b + 3].w >= 0.0 ? max(colorIntensity.w, 0.0) : 1.0;
        vec3 magnitude = abs(colorIntensity.rgb);
        float brightest = max(magnitude.r, max(magnitude.g, magnitude.b));
        if (brightest * falloff * profile * sceneTerms.w < FOG_LIGHT_NEGLIGIBLE)
            return false;
    }
    if (type == 2) {
        // Signed distance from the centre to the cone's boundary line in the plane through
        // the axis (positive outside): never more than the distance to the cone itself, so
        // a sphere it clears lies wholly outside the cone.
        vec4 forwardOuter = lightData[b + 1];
        float cosOuter = clamp(forwardOuter.w, -1.0, 1.0);
        float sinOuter = sqrt(1.0 - cosOuter * cosOuter);
        float along = dot(fromLight, forwardOuter.xyz);
        float across = sqrt(max(distanceToCentre * distanceToCentre - along * along, 0.0));
        if (across * cosOuter - along * sinOuter > radius)
            return false;
    }
    return true;
}
