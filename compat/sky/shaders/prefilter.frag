// The six faces of one level of the radiance cube (an atlas, cubeatlas.glsllib) the engine's principled materials read:
// GGX-prefiltered radiance for roughness `roughness` (the engine reads level
// roughness * 5), or, in the last level, the cosine-weighted irradiance E / pi.
// Filtered importance sampling (Krivanek and Colbert, GPU Gems 3, ch. 20): each sample
// reads the source mip whose texel solid angle matches the sample's, which keeps
// iblSampleCount low without fireflies.
#include "cubeatlas.glsllib"
#include "qrc:/extkit/shaders/tilespread.glsllib"

layout(location = 0) in vec2 qt_inputUV;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform Prefilter {
    mat4 directionFromClip[QT_CUBE_FACES];   // per face: direction = (M * (clip, 1, 1)).xyz
    float roughness;             // perceptual; GGX alpha = roughness^2
    int sampleCount;
    int irradiance;              // 1: cosine-weighted irradiance instead of GGX
    float sourceFaceSize;        // texels per edge of the source's level 0
    vec2 atlasGrid;              // face cells of the target
    vec4 spread;                 // the target drawn spread over tiles (tilespread.glsllib)
    vec2 atlasSize;              // texels of the target
};
layout(binding = 1) uniform samplerCube source;

const float PI = 3.14159265358979;

// Van der Corput radical inverse in base 2 (Hammersley's second coordinate).
float radicalInverse(uint bits)
{
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    return float(bits) * 2.3283064365386963e-10;
}

mat3 tangentFrame(vec3 n)
{
    vec3 up = abs(n.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(up, n));
    return mat3(t, cross(n, t), n);
}

void main()
{
    vec2 clip;
    const vec2 uv = qt_spreadTexel(gl_FragCoord.xy, spread) / atlasSize;
    const int face = qt_atlasCell(uv, atlasGrid, clip);
    vec3 n = normalize((directionFromClip[face] * vec4(clip, 1.0, 1.0)).xyz);
    mat3 frame = tangentFrame(n);
    float texelSolidAngle = 4.0 * PI / (6.0 * sourceFaceSize * sourceFaceSize);
    float alpha = max(roughness * roughness, 1e-4);
    float a2 = alpha * alpha;

    vec3 sum = vec3(0.0);
    float weight = 0.0;
    uint count = uint(max(sampleCount, 1));
    for (uint i = 0u; i < count; ++i) {
        vec2 xi = vec2((float(i) + 0.5) / float(count), radicalInverse(i));
        float phi = 2.0 * PI * xi.x;
        if (irradiance != 0) {
            // Cosine-weighted hemisphere: pdf = cos / pi; the mean is E / pi.
            float cosTheta = sqrt(1.0 - xi.y);
            float sinTheta = sqrt(xi.y);
            vec3 l = frame * vec3(sinTheta * cos(phi), sinTheta * sin(phi), cosTheta);
            float pdf = cosTheta / PI;
            float lod = 0.5 * log2(1.0 / (float(count) * max(pdf, 1e-4)) / texelSolidAngle) + 1.0;
            sum += textureLod(source, l, max(lod, 0.0)).rgb;
            weight += 1.0;
        } else {
            // GGX half vectors around n = v; l is h's reflection of v.
            float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a2 - 1.0) * xi.y));
            float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
            vec3 h = frame * vec3(sinTheta * cos(phi), sinTheta * sin(phi), cosTheta);
            vec3 l = 2.0 * dot(n, h) * h - n;
            float nDotL = dot(n, l);
            if (nDotL <= 0.0)
                continue;
            float d = (cosTheta * cosTheta * (a2 - 1.0) + 1.0);
            float ggx = a2 / (PI * d * d);
            float pdf = ggx / 4.0;   // D * nh / (4 vh) with n = v
            float lod = 0.5 * log2(1.0 / (float(count) * max(pdf, 1e-4)) / texelSolidAngle) + 1.0;
            sum += textureLod(source, l, max(lod, 0.0)).rgb * nDotL;
            weight += nDotL;
        }
    }
    fragColor = vec4(sum / max(weight, 1e-6), 1.0);
}
