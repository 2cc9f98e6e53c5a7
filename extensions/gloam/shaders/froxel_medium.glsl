// The fog medium: what the volumes put at a scene position (extinction, scattering, emission and
// the shape of their scattering).
//
// density: extinction per FOG_DENSITY_LENGTH scene units (negative: the volume clears that much
// of the others' fog); noiseScale: cycles per 100 scene units. A volume is described by
// FOG_VOLUME_VEC4S vec4 values in `volumeData`:
//   [0..3] localFromScene (columns), [4] extents.xyz, shape (FOG_SHAPE_*)
//   [5] noiseOffset.xyz, noiseScale  [6] colour.rgb (linear albedo), density
//   [7] leastIntenseY, mostIntenseY, heightCurve, heightEnabled (0/1)
//   [8] emission.rgb (linear radiance per FOG_DENSITY_LENGTH scene units), anisotropy g
//   [9] edge fade (fraction of the half-size), density texture (its slot, or -1), unused
// The density texture multiplies the density over the volume's box (texture coordinates 0..1
// from -extents to +extents along the local axes); the pass that includes this file gives its
// value as densityTextureValue(slot, uvw).
// Shapes, in the volume's local frame with half-sizes `extents`: a sphere (ellipsoid), a box, a
// cylinder and a cone along local y (the cone's apex at +extents.y, its base at -extents.y), and
// the world (everywhere; only the height falloff and the noise shape it).

const float FOG_DENSITY_LENGTH = 2000.0; // scene units per unit of `density`

float hash13(vec3 p)
{
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}

// Value noise in [0, 1], smooth (quintic) between integer lattice points.
float valueNoise(vec3 p)
{
    vec3 i = floor(p);
    vec3 f = fract(p);
    vec3 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    float n000 = hash13(i), n100 = hash13(i + vec3(1, 0, 0));
    float n010 = hash13(i + vec3(0, 1, 0)), n110 = hash13(i + vec3(1, 1, 0));
    float n001 = hash13(i + vec3(0, 0, 1)), n101 = hash13(i + vec3(1, 0, 1));
    float n011 = hash13(i + vec3(0, 1, 1)), n111 = hash13(i + vec3(1, 1, 1));
    return mix(mix(mix(n000, n100, u.x), mix(n010, n110, u.x), u.y),
               mix(mix(n001, n101, u.x), mix(n011, n111, u.x), u.y), u.z);
}

// Three octaves, normalised back to [0, 1].
float fogNoise(vec3 p)
{
    return (valueNoise(p) * 4.0 + valueNoise(p * 2.03) * 2.0 + valueNoise(p * 4.01)) / 7.0;
}

// 1 at and beyond mostIntenseY, 0 at and beyond leastIntenseY, t^curve between.
float heightFactor(float y, float leastY, float mostY, float curve)
{
    float t = mostY == leastY ? (y <= mostY ? 1.0 : 0.0) : clamp((y - leastY) / (mostY - leastY), 0.0, 1.0);
    return pow(t, curve);
}

// Shape factor: 1 inside, falling to 0 over the soft edge (`edgeFade`, a fraction of the
// half-size), 0 outside.
float shapeFactor(vec3 local, vec3 extents, int shape, float edgeFade)
{
    if (shape == FOG_SHAPE_WORLD)
        return 1.0;
    vec3 q = local / max(extents, vec3(1e-4));
    float r;
    if (shape == FOG_SHAPE_BOX) {
        r = max(abs(q.x), max(abs(q.y), abs(q.z)));
    } else if (shape == FOG_SHAPE_CYLINDER) {
        r = max(length(q.xz), abs(q.y));
    } else if (shape == FOG_SHAPE_CONE) {
        // The radius shrinks linearly from the base (q.y = -1) to the apex (q.y = 1).
        float radiusHere = 0.5 * (1.0 - q.y);
        r = max(radiusHere > 1e-4 ? length(q.xz) / radiusHere : (length(q.xz) > 0.0 ? 2.0 : 1.0), abs(q.y));
    } else {
        r = length(q);
    }
    return edgeFade > 0.0 ? 1.0 - smoothstep(1.0 - edgeFade, 1.0, r) : (r < 1.0 ? 1.0 : 0.0);
}

// What the volumes put at one point. Where volumes of different anisotropy overlap, the
// scattered light follows each one's phase function in proportion to its scattering: the
// medium keeps two Henyey-Greenstein lobes (a third volume's lobe joins the nearer of the two).
struct FogMedium
{
    float extinction; // per scene unit
    vec3 scattering;  // per scene unit, rgb
    vec3 emission;    // radiance added per scene unit, rgb
    vec2 phaseG;      // the lobes' asymmetries
    float phaseWeight; // lobe 0's share of the scattering (lobe 1: the rest)
};

FogMedium fogMedium(vec3 positionScene)
{
    FogMedium m;
    m.extinction = 0.0;
    m.scattering = vec3(0.0);
    m.emission = vec3(0.0);
    m.phaseG = vec2(0.0);
    m.phaseWeight = 1.0;
    float cleared = 0.0; // extinction taken away by volumes of negative density
    vec2 lobeWeight = vec2(0.0);
    for (int i = 0; i < volumeCount; ++i) {
        int b = i * FOG_VOLUME_VEC4S;
        mat4 localFromScene = mat4(volumeData[b], volumeData[b + 1], volumeData[b + 2], volumeData[b + 3]);
        vec4 extentsShape = volumeData[b + 4];
        vec4 noise = volumeData[b + 5];
        vec4 colorDensity = volumeData[b + 6];
        vec4 height = volumeData[b + 7];
        vec4 emissionG = volumeData[b + 8];
        vec3 local = (localFromScene * vec4(positionScene, 1.0)).xyz;
        float amount = shapeFactor(local, extentsShape.xyz, int(extentsShape.w), volumeData[b + 9].x);
        if (amount <= 0.0)
            continue;
        if (height.w > 0.5)
            amount *= heightFactor(positionScene.y, height.x, height.y, height.z);
        if (noise.w > 0.0)
            amount *= fogNoise((positionScene + noise.xyz) * (noise.w / 100.0));
        int densitySlot = int(volumeData[b + 9].y);
        if (densitySlot >= 0)
            amount *= densityTextureValue(densitySlot, local / max(extentsShape.xyz, vec3(1e-4)) * 0.5 + 0.5);
        float sigma = colorDensity.w * amount / FOG_DENSITY_LENGTH;
        if (sigma < 0.0) {
            cleared -= sigma;
            continue;
        }
        m.extinction += sigma;
        vec3 scattering = sigma * colorDensity.rgb;
        m.scattering += scattering;
        m.emission += amount * emissionG.rgb / FOG_DENSITY_LENGTH;
        float weight = dot(scattering, vec3(1.0 / 3.0));
        float g = emissionG.w;
        if (weight <= 0.0)
            continue;
        // The lobe this volume joins: the first, a free second, or the nearer in g.
        int lobe = lobeWeight.x == 0.0 || g == m.phaseG.x ? 0
                   : lobeWeight.y == 0.0 || abs(g - m.phaseG.y) < abs(g - m.phaseG.x) ? 1 : 0;
        m.phaseG[lobe] = (m.phaseG[lobe] * lobeWeight[lobe] + g * weight) / (lobeWeight[lobe] + weight);
        lobeWeight[lobe] += weight;
    }
    if (cleared > 0.0) {
        float kept = m.extinction > 0.0 ? max(m.extinction - cleared, 0.0) / m.extinction : 0.0;
        m.extinction *= kept;
        m.scattering *= kept;
        m.emission *= kept;
    }
    float lobes = lobeWeight.x + lobeWeight.y;
    m.phaseWeight = lobes > 0.0 ? lobeWeight.x / lobes : 1.0;
    return m;
}
