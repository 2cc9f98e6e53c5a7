// Compiled with a "#version 440" line and the shared constants (fogshaderdefines.h) put before it at run time.
// Integration: one invocation per grid column (x, y) accumulates the froxel values the
// injection (froxel_inject.comp) wrote, front to back, and writes each slice's running result
// (rgb: light scattered toward the camera, a: transmittance, from the near plane to the slice's
// far edge) to the atlas the effect reads. Each slice is integrated exactly for a constant
// medium: L += T * S * (1 - e^(-sigma ds)) / sigma, T *= e^(-sigma ds) (L += T * S ds where
// sigma is 0: light emitted in clear air).
// Conventions and layouts: froxel_params.glsl, froxel_grid.glsl.

layout(local_size_x = FROXEL_GROUP_SIZE, local_size_y = FROXEL_GROUP_SIZE, local_size_z = 1) in;

#include "froxel_params.glsl"

layout(binding = 5, rgba32f) uniform writeonly image2D froxelAtlas;
layout(binding = 6, rgba16f) uniform readonly image2D froxelValues;

#include "froxel_grid.glsl"

// Behind an opaque stretch nothing more reaches the camera: the slices only repeat the result
// (the threshold is below what 8-bit output can show).
const float TRANSMITTANCE_OPAQUE = 1e-4;

void main()
{
    ivec3 grid = ivec3(gridWidth, gridHeight, gridDepth);
    ivec2 column = ivec2(gl_GlobalInvocationID.xy);
    if (column.x >= grid.x || column.y >= grid.y)
        return;
    if (column == ivec2(0)) {
        int tileRows = (grid.z + tileColumns - 1) / tileColumns;
        imageStore(froxelAtlas, ivec2(0, tileRows * grid.y), vec4(vec3(grid), FROXEL_ATLAS_MAGIC));
        imageStore(froxelAtlas, ivec2(1, tileRows * grid.y), vec4(depthRange.z, depthRange.x, depthRange.y, FROXEL_ATLAS_MAGIC));
    }
    vec2 ndc = (vec2(column) + 0.5) / vec2(grid.xy) * 2.0 - 1.0;
    float pathPerDepth = length(rayThroughNdc(ndc)); // scene units of path per unit of depth

    vec3 inScattered = vec3(0.0);
    float transmittance = 1.0;
    float depth0 = depthRange.x;
    for (int slice = 0; slice < grid.z; ++slice) {
        float depth1 = depthFromSlice(float(slice + 1), depthRange, float(grid.z));
        ivec2 texel = atlasTexel(ivec3(column, slice), grid, tileColumns);
        if (transmittance > TRANSMITTANCE_OPAQUE) {
            vec4 froxel = imageLoad(froxelValues, texel) / FROXEL_VALUE_SCALE;
            float path = (depth1 - depth0) * pathPerDepth;
            if (froxel.a > 0.0) {
                float sliceTransmittance = exp(-froxel.a * path);
                inScattered += transmittance * froxel.rgb * (1.0 - sliceTransmittance) / froxel.a;
                transmittance *= sliceTransmittance;
            } else {
                inScattered += transmittance * froxel.rgb * path; // emission in clear air
            }
        }
        imageStore(froxelAtlas, texel, vec4(inScattered, transmittance));
        depth0 = depth1;
    }
}
