// Compiled with a "#version 440" line put before it at run time.
// Fills the froxel grid and integrates it front to back: one invocation per grid column
// (x, y) marches its D slices and writes each slice's running result to the atlas.
// Conventions and layouts: froxel_grid.glsl, froxel_medium.glsl, froxel_lights.glsl.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

const float TRANSMITTANCE_OPAQUE = 1e-4;

layout(std140, binding = 0) uniform Params {
    vec4 cameraPosition;   // scene units
    vec4 rayCenter;        // ray through NDC (0, 0), scaled to unit depth along forward
    vec4 rayPerNdcX;       // change of that ray per unit of NDC x
    vec4 rayPerNdcY;       // ... per unit of NDC y
    vec4 depthRange;       // near, far, a, (e^a - 1) / (far - near): froxel_grid.glsl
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

#include "froxel_grid.glsl"
#include "froxel_medium.glsl"
#include "froxel_lights.glsl"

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

    vec3 inScattered = vec3(0.0);
    float transmittance = 1.0;
    float depth0 = depthRange.x;
    for (int slice = 0; slice < grid.z; ++slice) {
        float depth1 = depthFromSlice(float(slice + 1), depthRange, float(grid.z));
        float depthCenter = depthFromSlice(float(slice) + 0.5, depthRange, float(grid.z));
        vec3 positionScene = cameraPosition.xyz + ray * depthCenter;
        float pathLength = (depth1 - depth0) * pathPerDepth;

        vec3 scattering;
        // Behind an opaque stretch nothing more reaches the camera: the slices only repeat
        // the result (the threshold is below what 8-bit output can show).
        float extinction = transmittance > TRANSMITTANCE_OPAQUE ? fogMedium(positionScene, scattering) : 0.0;
        if (extinction > 0.0) {
            vec3 source = scattering * inScatteredLight(positionScene, towardCamera);
            float sliceTransmittance = exp(-extinction * pathLength);
            // Exact integral of a constant source over the slice, attenuated inside it.
            inScattered += transmittance * source * (1.0 - sliceTransmittance) / extinction;
            transmittance *= sliceTransmittance;
        }
        imageStore(froxelAtlas, atlasTexel(ivec3(column, slice), grid, tileColumns), vec4(inScattered, transmittance));
        depth0 = depth1;
    }
}
