// The froxel grid and its atlas, shared by both froxel passes and the effect (the build puts
// this file into fog_apply.frag, since the engine compiles effects without includes). The
// layout is FroxelAtlasLayout's (froxelatlaslayout.h); FROXEL_ATLAS_MAGIC and the other shared
// constants are defined before this file from the C++ ones (fogshaderdefines.h).
//
// Frame: scene space. The grid covers the camera frustum: cell (x, y) spans NDC
// x in [2x/W - 1, 2(x+1)/W - 1], y likewise with H, y up. Depth slices cut the depth z along
// the camera's forward axis; with t = s / D, edge s (0..D) lies at
//     z(t) = near + (far - near) * (e^(a t) - 1) / (e^a - 1),   a = k * ln(far / near),
// k the extension's depthDistribution: k = 1 gives near * (far / near)^t (exponential: every
// slice the same relative thickness), k -> 0 the linear z = near + (far - near) t (a = 0 is
// exactly that), and values between a smooth blend. Its inverse, which the effect uses, is
//     t(z) = ln(1 + (z - near) (e^a - 1) / (far - near)) / a.
// depthRange holds (near, far, a, (e^a - 1) / (far - near)).
//
// Atlas: slice s is the tile (s % TILE_COLUMNS, s / TILE_COLUMNS), TILE_COLUMNS = ceil(sqrt(D)),
// each tile W x H texels. A texel holds, for the ray through that cell, the light scattered
// toward the camera (rgb, linear HDR) and the transmittance (a), integrated from the near
// plane to the FAR edge of slice s. One more row above the tiles holds, in its first texel,
// (W, H, D, FROXEL_ATLAS_MAGIC), and in its second (a, near, far, FROXEL_ATLAS_MAGIC): the
// effect reads the layout and the depth mapping from them, and a texture without them (the engine's
// stand-in before the first result) is no fog result.

// e^x - 1 and ln(1 + x) without the cancellation of the plain forms for small x (the
// correction of Goldberg, "What every computer scientist should know about floating-point
// arithmetic", 1991): relative error a few ulp for all x.
float expMinusOne(float x)
{
    float u = exp(x);
    return u == 1.0 ? x : (u - 1.0) * x / log(u);
}

float logOnePlus(float x)
{
    float u = 1.0 + x;
    return u == 1.0 ? x : x * log(u) / (u - 1.0);
}

// Depth (scene units along forward) of slice coordinate `slice` (0..D, fractions inside a slice).
float depthFromSlice(float slice, vec4 depthRange, float depthSlices)
{
    float t = slice / depthSlices;
    if (depthRange.z == 0.0)
        return mix(depthRange.x, depthRange.y, t);
    return depthRange.x + expMinusOne(depthRange.z * t) / depthRange.w;
}

// Slice coordinate (0..D) of depth `depth`: the inverse of depthFromSlice.
float sliceFromDepth(float depth, vec4 depthRange, float depthSlices)
{
    float linear = (depth - depthRange.x) / (depthRange.y - depthRange.x);
    if (depthRange.z == 0.0)
        return depthSlices * linear;
    return depthSlices * logOnePlus((depth - depthRange.x) * depthRange.w) / depthRange.z;
}

// Interleaved gradient noise (Jimenez, "Next generation post processing in Call of Duty:
// Advanced Warfare", 2014): a value in [0, 1) per integer point p whose neighbours within a few
// points differ as evenly as a low-discrepancy set, so jitter driven by it averages out over a
// small neighbourhood (or over frames, offset by the golden ratio) instead of leaving the clumps
// of white noise. Two multiplications and two fractions.
float interleavedGradientNoise(vec2 p)
{
    return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
}

// Three such values for point p, from offset points of the pattern, each moved by the golden
// ratio per frame (`frame`): a low-discrepancy sequence over frames at every point.
vec3 interleavedGradientNoise3(vec2 p, float frame)
{
    const float GOLDEN_RATIO_FRACTION = 0.61803398875;
    vec3 n = vec3(interleavedGradientNoise(p), interleavedGradientNoise(p + vec2(47.0, 17.0)),
                  interleavedGradientNoise(p + vec2(13.0, 71.0)));
    return fract(n + GOLDEN_RATIO_FRACTION * frame);
}

// The texel of cell (0, 0) of slice `slice`'s tile, for tiles of `tile` texels.
ivec2 tileOrigin(int slice, ivec2 tile, int tileColumns)
{
    return ivec2((slice % tileColumns) * tile.x, (slice / tileColumns) * tile.y);
}

ivec2 atlasTexel(ivec3 froxel, ivec3 grid, int tileColumns)
{
    return tileOrigin(froxel.z, grid.xy, tileColumns) + froxel.xy;
}
