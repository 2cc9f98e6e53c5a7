// The fog medium: density and scattering colour of the volumes at a scene position.
//
// density: extinction per FOG_DENSITY_LENGTH scene units; noiseScale: cycles per 100 scene
// units. A volume is described by FOG_VOLUME_VEC4S vec4 values in `volumeData`:
//   [0..3] localFromScene (columns), [4] extents.xyz, type
//   [5] noiseOffset.xyz, noiseScale  [6] colour.rgb (linear albedo), density
//   [7] leastIntenseY, mostIntenseY, heightCurve, heightEnabled (0/1)

const float FOG_DENSITY_LENGTH = 2000.0; // scene units per unit of `density`
const float FOG_EDGE_WIDTH = 0.1;        // soft edge, fraction of the volume's half-size
const int FOG_TYPE_BOX = 1;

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

// Shape factor: 1 inside, falling to 0 over the soft edge, 0 outside.
float shapeFactor(vec3 local, vec3 extents, int type)
{
    vec3 q = abs(local) / max(extents, vec3(1e-4));
    float r = type == FOG_TYPE_BOX ? max(q.x, max(q.y, q.z)) : length(q);
    return 1.0 - smoothstep(1.0 - FOG_EDGE_WIDTH, 1.0, r);
}

// Extinction per scene unit (returned) and scattering per scene unit (rgb, in `scattering`).
float fogMedium(vec3 positionScene, out vec3 scattering)
{
    float extinction = 0.0;
    scattering = vec3(0.0);
    for (int i = 0; i < volumeCount; ++i) {
        int b = i * FOG_VOLUME_VEC4S;
        mat4 localFromScene = mat4(volumeData[b], volumeData[b + 1], volumeData[b + 2], volumeData[b + 3]);
        vec4 extentsType = volumeData[b + 4];
        vec4 noise = volumeData[b + 5];
        vec4 colorDensity = volumeData[b + 6];
        vec4 height = volumeData[b + 7];
        vec3 local = (localFromScene * vec4(positionScene, 1.0)).xyz;
        float amount = shapeFactor(local, extentsType.xyz, int(extentsType.w));
        if (amount <= 0.0)
            continue;
        if (height.w > 0.5)
            amount *= heightFactor(positionScene.y, height.x, height.y, height.z);
        if (noise.w > 0.0)
            amount *= fogNoise((positionScene + noise.xyz) * (noise.w / 100.0));
        float sigma = colorDensity.w * amount / FOG_DENSITY_LENGTH;
        extinction += sigma;
        scattering += sigma * colorDensity.rgb;
    }
    return extinction;
}
