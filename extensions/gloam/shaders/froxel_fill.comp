// Compiled with a "#version 440" line put before it at run time.
// Fills the froxel grid and integrates it front to back: one invocation per grid column
// (x, y) marches its D slices and writes each slice's running result to the atlas.
//
// Temporal reprojection: each frame evaluates every froxel at one jittered point inside it
// (`jitter`, a Halton sequence over frames) and blends that with the previous frame's value
// at the same scene point, read from the previous frame's grid of froxel values
// (`historyAtlas`, the same tile layout) through the previous view; history from outside the
// previous grid is rejected. The blended (source, extinction) is kept for the next frame and
// integrated.
// Conventions and layouts: froxel_grid.glsl, froxel_medium.glsl, froxel_lights.glsl,
// froxel_shadows.glsl.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

const float TRANSMITTANCE_OPAQUE = 1e-4;

layout(std140, binding = 0) uniform Params {
    vec4 cameraPosition;   // scene units
    vec4 rayCenter;        // ray through NDC (0, 0), scaled to unit depth along forward
    vec4 rayPerNdcX;       // change of that ray per unit of NDC x
    vec4 rayPerNdcY;       // ... per unit of NDC y
    vec4 depthRange;       // near, far, a, (e^a - 1) / (far - near): froxel_grid.glsl
    mat4 previousClipFromScene; // the previous frame's view-projection
    vec4 previousCamera;   // previous camera position, w: 1 when there is history
    vec4 previousForward;  // previous camera forward, w: weight of the history (0: none)
    vec4 jitter;           // sample point inside the froxel, cell units 0..1 (0.5: centre)
    int gridWidth;         // W
    int gridHeight;        // H
    int gridDepth;         // D, depth slices
    int tileColumns;       // atlas tiles per row
    int volumeCount;
    int lightCount;
};

layout(std140, binding = 1) uniform Scene {
    vec4 volumeData[64];   // FOG_MAX_VOLUMES * FOG_VOLUME_VEC4S
    vec4 lightData[96];    // FOG_MAX_LIGHTS * FOG_LIGHT_VEC4S
};

layout(binding = 2) uniform sampler2D iesAtlas;
layout(binding = 3, rgba32f) uniform writeonly image2D froxelAtlas;
layout(binding = 4) uniform sampler2D historyAtlas;                      // previous froxel values
layout(binding = 5, rgba32f) uniform writeonly image2D froxelValues;     // this frame's

layout(std140, binding = 6) uniform Shadows {
    vec4 shadowLights[16];   // FOG_MAX_LIGHTS: froxel_shadows.glsl
    vec4 shadowViews[168];   // FogShadowMaps::MAX_VIEWS * FOG_SHADOW_VIEW_VEC4S
};
layout(binding = 7) uniform sampler2DArray shadowAtlas;                  // the engine's shadow maps

#include "froxel_grid.glsl"
#include "froxel_medium.glsl"
#include "froxel_lights.glsl"
#include "froxel_shadows.glsl"

// The previous frame's froxel value (rgb: source per scene unit, a: extinction) at scene
// point p, bilinear inside a slice and linear between slices; false outside the previous grid
// or where the previous frame did not evaluate (a < 0).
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
    vec2 origin0 = vec2(float((s0 % tileColumns) * grid.x), float((s0 / tileColumns) * grid.y));
    vec2 origin1 = vec2(float((s1 % tileColumns) * grid.x), float((s1 / tileColumns) * grid.y));
    vec4 v0 = texture(historyAtlas, (origin0 + inside) / atlasSize);
    vec4 v1 = texture(historyAtlas, (origin1 + inside) / atlasSize);
    value = mix(v0, v1, slice - float(s0));
    return value.a >= 0.0;
}

void main()
{
    ivec3 grid = ivec3(gridWidth, gridHeight, gridDepth);
    ivec2 column = ivec2(gl_GlobalInvocationID.xy);
    if (column.x >= grid.x || column.y >= grid.y)
        return;
    if (column == ivec2(0)) {
        int tileRows = (grid.z + tileColumns - 1) / tileColumns;
        imageStore(froxelAtlas, ivec2(0, tileRows * grid.y), vec4(vec3(grid), FROXEL_ATLAS_MAGIC));
        imageStore(froxelAtlas, ivec2(1, tileRows * grid.y), vec4(depthRange.z, 0.0, 0.0, FROXEL_ATLAS_MAGIC));
    }
    vec2 ndc = (vec2(column) + 0.5) / vec2(grid.xy) * 2.0 - 1.0;
    vec3 ray = rayCenter.xyz + ndc.x * rayPerNdcX.xyz + ndc.y * rayPerNdcY.xyz;
    float pathPerDepth = length(ray);     // scene units of path per unit of depth
    vec3 towardCamera = -ray / pathPerDepth;
    vec2 ndcSample = (vec2(column) + jitter.xy) / vec2(grid.xy) * 2.0 - 1.0;
    vec3 raySample = rayCenter.xyz + ndcSample.x * rayPerNdcX.xyz + ndcSample.y * rayPerNdcY.xyz;
    float historyWeight = previousCamera.w > 0.5 ? previousForward.w : 0.0;

    vec3 inScattered = vec3(0.0);
    float transmittance = 1.0;
    float depth0 = depthRange.x;
    for (int slice = 0; slice < grid.z; ++slice) {
        float depth1 = depthFromSlice(float(slice + 1), depthRange, float(grid.z));
        float depthCenter = depthFromSlice(float(slice) + 0.5, depthRange, float(grid.z));
        float pathLength = (depth1 - depth0) * pathPerDepth;
        ivec2 texel = atlasTexel(ivec3(column, slice), grid, tileColumns);

        // Behind an opaque stretch nothing more reaches the camera: the slices only repeat
        // the result (the threshold is below what 8-bit output can show), and keep no history.
        vec4 froxel = vec4(0.0, 0.0, 0.0, -1.0);
        if (transmittance > TRANSMITTANCE_OPAQUE) {
            vec3 positionSample = cameraPosition.xyz + raySample * depthFromSlice(float(slice) + jitter.z, depthRange, float(grid.z));
            vec3 scattering;
            float extinction = fogMedium(positionSample, scattering);
            froxel = vec4(extinction > 0.0 ? scattering * inScatteredLight(positionSample, towardCamera) : vec3(0.0), extinction);
            vec4 history;
            if (historyWeight > 0.0 && historyAt(cameraPosition.xyz + ray * depthCenter, grid, history))
                froxel = mix(froxel, history, historyWeight);
        }
        imageStore(froxelValues, texel, froxel);
        if (froxel.a > 0.0) {
            float sliceTransmittance = exp(-froxel.a * pathLength);
            // Exact integral of a constant source over the slice, attenuated inside it.
            inScattered += transmittance * froxel.rgb * (1.0 - sliceTransmittance) / froxel.a;
            transmittance *= sliceTransmittance;
        }
        imageStore(froxelAtlas, texel, vec4(inScattered, transmittance));
        depth0 = depth1;
    }
}
