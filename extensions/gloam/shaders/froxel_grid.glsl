// The froxel grid and its atlas, shared by the fill pass and (restated in fog_apply.frag,
// which the engine compiles without includes) the effect.
//
// Frame: scene space. The grid covers the camera frustum: cell (x, y) spans NDC
// x in [2x/W - 1, 2(x+1)/W - 1], y likewise with H, y up. Depth slices are exponential in the
// depth z along the camera's forward axis: edge s (0..D) lies at
//     z(s) = near * (far / near)^(s / D),
// so every slice has the same relative thickness (near cells stay small).
//
// Atlas: slice s is the tile (s % TILE_COLUMNS, s / TILE_COLUMNS), TILE_COLUMNS = ceil(sqrt(D)),
// each tile W x H texels. A texel holds, for the ray through that cell, the light scattered
// toward the camera (rgb, linear HDR) and the transmittance (a), integrated from the near
// plane to the FAR edge of slice s. One more row above the tiles holds, in its first texel,
// (W, H, D, FROXEL_ATLAS_MAGIC): the effect reads the layout from it, and a texture without it
// (the engine's stand-in before the first result) is no fog result.

const float FROXEL_ATLAS_MAGIC = 2718.25;

float depthFromSlice(float slice, float nearPlane, float logFarOverNear, float depthSlices)
{
    return nearPlane * exp(logFarOverNear * slice / depthSlices);
}

ivec2 atlasTexel(ivec3 froxel, ivec3 grid, int tileColumns)
{
    return ivec2((froxel.z % tileColumns) * grid.x + froxel.x, (froxel.z / tileColumns) * grid.y + froxel.y);
}
