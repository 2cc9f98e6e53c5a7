// Compiled with a "#version 440" line and the shared constants (fogshaderdefines.h) put before it at run time.
// Injection: one invocation per froxel, every slice at once, writes the froxel's value
// (rgb: light scattered toward the camera per scene unit, a: extinction per scene unit, both
// times FROXEL_VALUE_SCALE) to `froxelValues`; froxel_integrate.comp then accumulates them
// front to back.
//
// A work group is a tile of 8 x 8 froxels of one slice. Its invocations first test each light
// against the tile's bounding sphere (lightReaches) and keep only the lights that can reach
// it, so a spot's light is evaluated only in the tiles its cone touches.
//
// Temporal reprojection: each update evaluates every froxel at one jittered point inside it
// (`jitter`, a Halton sequence over updates) and blends that with the previous update's value
// at the froxel centre's scene point, read from the previous update's froxel values
// (`historyAtlas`, the same tile layout) through the previous view; history from outside the
// previous grid is rejected.
//
// While the view stands still, an update evaluates only every sliceStride-th slice (from
// firstSlice, a different one each update) and blends it with its own value in place
// (historyInPlace): the other slices keep theirs. The dispatch holds only the evaluated
// slices' work groups, so nothing is spent on the others.
// Conventions and layouts: froxel_params.glsl, froxel_grid.glsl, froxel_medium.glsl,
// froxel_lights.glsl, froxel_shadows.glsl, froxel_selfshadow.glsl.

layout(local_size_x = FROXEL_GROUP_SIZE, local_size_y = FROXEL_GROUP_SIZE, local_size_z = 1) in;

#include "froxel_params.glsl"

layout(std140, binding = 1) uniform Scene {
    vec4 volumeData[FOG_MAX_VOLUMES * FOG_VOLUME_VEC4S];
    vec4 lightData[FOG_MAX_LIGHTS * FOG_LIGHT_VEC4S];
    vec4 sceneTerms;       // rgb: ambient radiance; w: the largest peak of the volumes' phase functions, per sr
};

layout(binding = 2) uniform sampler2D iesAtlas;
layout(binding = 3) uniform sampler2D historyAtlas;                      // previous froxel values
layout(binding = 4, rgba16f) uniform image2D froxelValues;               // this update's
layout(std140, binding = 7) uniform Shadows {
    vec4 shadowLights[FOG_MAX_LIGHTS];   // froxel_shadows.glsl
    vec4 shadowViews[FOG_MAX_SHADOW_VIEWS * FOG_SHADOW_VIEW_VEC4S];
};
layout(binding = 8) uniform sampler2DArray shadowAtlas;                  // the engine's shadow maps
// The volumes' density textures (R32F, 3D), one binding each: OpenGL through the engine's
// backend misplaces the other samplers beside an array of them (the history read wrong).
layout(binding = 9) uniform sampler3D densityTexture0;
layout(binding = 10) uniform sampler3D densityTexture1;
layout(binding = 11) uniform sampler3D densityTexture2;
layout(binding = 12) uniform sampler3D densityTexture3;

// The density texture in `slot` (0..3, fogMaxDensityTextures in C++) at texture coordinates
// uvw (0..1 across the volume's box; clamped to the edge outside it), a factor on the
// volume's density.
float densityTextureValue(int slot, vec3 uvw)
{
    if (slot == 0)
        return textureLod(densityTexture0, uvw, 0.0).r;
    if (slot == 1)
        return textureLod(densityTexture1, uvw, 0.0).r;
    if (slot == 2)
        return textureLod(densityTexture2, uvw, 0.0).r;
    return textureLod(densityTexture3, uvw, 0.0).r;
}

#include "froxel_grid.glsl"
#include "froxel_medium.glsl"
#include "froxel_lights.glsl"
#include "froxel_shadows.glsl"
#include "froxel_selfshadow.glsl"

shared bool tileReached[FOG_MAX_LIGHTS];

// The previous update's froxel value (scaled as stored) at scene point p, bilinear inside a
// slice and linear between slices; false outside the previous grid.
bool historyAt(vec3 p, ivec3 grid, out vec4 value)
{
    vec4 clip = previousClipFromScene * vec4(p, 1.0);
    if (clip.w <= 0.0)
        return false;
    vec2 uv = clip.xy / clip.w * 0.5 + 0.5;
    float depth = dot(p - previousCamera.xyz, previousForward.xyz);
    vec3 cell = vec3(uv * vec2(grid.xy), sliceFromDepth(depth, depthRange, float(grid.z)));
    if (any(lessThan(cell, vec3(0.0))) || any(greaterThan(cell, vec3(grid))))
        return false;
    float slice = clamp(cell.z - 0.5, 0.0, float(grid.z - 1));
    int s0 = int(floor(slice));
    int s1 = min(s0 + 1, grid.z - 1);
    vec2 inside = clamp(cell.xy, vec2(0.5), vec2(grid.xy) - 0.5);
    vec2 atlasSize = vec2(textureSize(historyAtlas, 0));
    vec2 origin0 = vec2(tileOrigin(s0, grid.xy, tileColumns));
    vec2 origin1 = vec2(tileOrigin(s1, grid.xy, tileColumns));
    vec4 v0 = texture(historyAtlas, (origin0 + inside) / atlasSize);
    vec4 v1 = texture(historyAtlas, (origin1 + inside) / atlasSize);
    value = mix(v0, v1, slice - float(s0));
    return true;
}

// The lights that can reach this work group's tile, as a bit mask. Every invocation of the
// group must call it (it synchronises the group).
uint lightsReachingTile(ivec3 grid, int sliceIndex)
{
    // The tile's corners: its NDC rectangle (clipped to the grid) at its slice's two edges.
    ivec2 first = ivec2(gl_WorkGroupID.xy) * FROXEL_GROUP_SIZE;
    ivec2 last = min(first + FROXEL_GROUP_SIZE, grid.xy);
    vec2 ndc0 = vec2(first) / vec2(grid.xy) * 2.0 - 1.0, ndc1 = vec2(last) / vec2(grid.xy) * 2.0 - 1.0;
    float slice = float(sliceIndex);
    float depth0 = depthFromSlice(slice, depthRange, float(grid.z));
    float depth1 = depthFromSlice(slice + 1.0, depthRange, float(grid.z));
    vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        vec2 ndc = vec2((i & 1) != 0 ? ndc1.x : ndc0.x, (i & 2) != 0 ? ndc1.y : ndc0.y);
        corners[i] = cameraPosition.xyz + rayThroughNdc(ndc) * ((i & 4) != 0 ? depth1 : depth0);
    }
    vec3 low = corners[0], high = corners[0];
    for (int i = 1; i < 8; ++i) {
        low = min(low, corners[i]);
        high = max(high, corners[i]);
    }
    vec3 centre = 0.5 * (low + high);
    float radius = 0.0;
    for (int i = 0; i < 8; ++i)
        radius = max(radius, distance(corners[i], centre));

    int light = int(gl_LocalInvocationIndex);
    if (light < FOG_MAX_LIGHTS)
        tileReached[light] = light < lightCount && lightReaches(light, centre, radius);
    barrier();
    uint lights = 0u;
    for (int i = 0; i < lightCount; ++i) {
        if (tileReached[i])
            lights |= 1u << uint(i);
    }
    return lights;
}

// This update's new samples of the work group's tile, for the neighbourhood clamp of the history.
shared vec4 tileSamples[FROXEL_GROUP_SIZE * FROXEL_GROUP_SIZE];

// The range of the new samples around `local` (3 x 3 froxels of the tile, those inside the
// grid): history outside it no longer describes the fog there (a light that moved, turned,
// changed or went out; fog that drifted) and is clamped into it, so that it does not linger
// for the blend's time. Every invocation of the group must call it (it synchronises the group).
void neighbourhood(ivec2 local, ivec2 valid, vec4 value, out vec4 lowest, out vec4 highest)
{
    tileSamples[local.y * FROXEL_GROUP_SIZE + local.x] = value;
    barrier();
    lowest = value;
    highest = value;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            ivec2 q = local + ivec2(dx, dy);
            if (any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, valid)))
                continue;
            vec4 neighbour = tileSamples[q.y * FROXEL_GROUP_SIZE + q.x];
            lowest = min(lowest, neighbour);
            highest = max(highest, neighbour);
        }
    }
}

void main()
{
    ivec3 grid = ivec3(gridWidth, gridHeight, gridDepth);
    int slice = int(gl_WorkGroupID.z) * sliceStride + firstSlice;
    uint lights = lightsReachingTile(grid, slice);
    ivec3 froxel = ivec3(gl_GlobalInvocationID.xy, slice);
    // Invocations past the grid's edge take part in the group's synchronisation only.
    bool inGrid = froxel.x < grid.x && froxel.y < grid.y;
    froxel.xy = min(froxel.xy, grid.xy - 1);

    vec2 ndc = (vec2(froxel.xy) + 0.5) / vec2(grid.xy) * 2.0 - 1.0;
    vec3 ray = rayThroughNdc(ndc);
    vec3 towardCamera = -normalize(ray);
    // The update's sample point, rotated per froxel (Cranley-Patterson rotation by interleaved
    // gradient noise) while jittering: neighbouring froxels sample different points of their
    // cells in one update, so what one update gets wrong is spread as fine even noise across
    // the grid rather than the same offset everywhere, and each froxel's own sequence of
    // samples keeps its even cover of the cell.
    vec3 offset = jitter.w > 0.5 ? fract(jitter.xyz + interleavedGradientNoise3(vec2(froxel.xy), float(froxel.z))) : jitter.xyz;
    vec3 raySample = rayThroughNdc((vec2(froxel.xy) + offset.xy) / vec2(grid.xy) * 2.0 - 1.0);
    vec3 positionSample = cameraPosition.xyz + raySample * depthFromSlice(float(froxel.z) + offset.z, depthRange, float(grid.z));

    FogMedium medium = fogMedium(positionSample);
    vec4 value = vec4(fogSource(medium, positionSample, towardCamera, lights), medium.extinction) * FROXEL_VALUE_SCALE;
    float historyWeight = previousCamera.w > 0.5 ? previousForward.w : 0.0;
    ivec2 tileFirst = ivec2(gl_WorkGroupID.xy) * FROXEL_GROUP_SIZE;
    vec4 lowest, highest;
    neighbourhood(ivec2(gl_LocalInvocationID.xy), min(grid.xy - tileFirst, ivec2(FROXEL_GROUP_SIZE)), value, lowest,
                  highest);
    if (!inGrid)
        return;
    ivec2 texel = atlasTexel(froxel, grid, tileColumns);
    vec4 history;
    bool hasHistory = false;
    if (historyWeight > 0.0 && historyInPlace != 0) {
        history = imageLoad(froxelValues, texel);
        hasHistory = true;
    } else if (historyWeight > 0.0) {
        float depthCenter = depthFromSlice(float(froxel.z) + 0.5, depthRange, float(grid.z));
        hasHistory = historyAt(cameraPosition.xyz + ray * depthCenter, grid, history);
    }
    if (hasHistory)
        value = mix(value, clamp(history, lowest, highest), historyWeight);
    imageStore(froxelValues, texel, min(value, vec4(HALF_FLOAT_MAX)));
}
