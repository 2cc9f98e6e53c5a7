// Reading the integrated fog out of the result atlas (layout and header: froxel_grid.glsl), shared
// by the fog effect and the material include, so that both look the fog up through the same
// mapping. The atlas is passed in, since the effect and a material name their samplers.

// The integrated fog (in-scattered light rgb, transmittance a) up to slice edge `edge`
// (0..slices) at grid position `cell` (froxel units), filtered across the slice's tile with
// the cubic B-spline rather than bilinearly. The grid holds each froxel's average over its cell
// (or its centre's value without the temporal blend); bilinear filtering draws a straight,
// oblique edge of a shadow or a cone through those as a stair of one step per froxel, up to
// half a froxel off the line, where the B-spline's wider, smooth weights (over 4 x 4 froxels)
// keep it within a fraction of that, for a softening of about half a froxel. Four bilinear
// taps at the weights' centres give the sixteen texels' sum (Sigg and Hadwiger, "Fast
// third-order texture filtering", GPU Gems 2, 2005).
vec4 fogAtEdge(sampler2D atlas, int edge, vec2 cell, ivec2 tile, int columns, vec2 atlasSize)
{
    if (edge <= 0)
        return vec4(0.0, 0.0, 0.0, 1.0);
    // The tile of slice edge - 1 (froxel_grid.glsl's tileOrigin) in float arithmetic: a
    // software renderer divides integers one lane at a time (about 10 processor ms per frame
    // of the benchmark's 1200 x 720 for the two edges). Exact, as slices and columns are
    // small integers.
    float slice = float(edge - 1), row = floor((slice + 0.5) / float(columns));
    vec2 origin = vec2(slice - row * float(columns), row) * vec2(tile);
    vec2 centred = cell - 0.5;
    vec2 first = floor(centred);
    vec2 f = centred - first;
    vec2 f2 = f * f, f3 = f2 * f;
    // The B-spline's weights of the texels first - 1 .. first + 2, paired.
    vec2 w0 = (1.0 - 3.0 * f + 3.0 * f2 - f3) / 6.0;
    vec2 w1 = (4.0 - 6.0 * f2 + 3.0 * f3) / 6.0;
    vec2 w3 = f3 / 6.0;
    vec2 low = w0 + w1, high = 1.0 - low;
    // The pairs' tap positions (texel centres at +0.5), kept half a texel inside the tile, so
    // that filtering never reads the neighbouring slice (the tile's edge texels repeat).
    vec2 lowAt = clamp(first - 0.5 + w1 / low, vec2(0.5), vec2(tile) - 0.5);
    vec2 highAt = clamp(first + 1.5 + w3 / high, vec2(0.5), vec2(tile) - 0.5);
    return low.y * (low.x * texture(atlas, (origin + lowAt) / atlasSize)
                    + high.x * texture(atlas, (origin + vec2(highAt.x, lowAt.y)) / atlasSize))
         + high.y * (low.x * texture(atlas, (origin + vec2(lowAt.x, highAt.y)) / atlasSize)
                     + high.x * texture(atlas, (origin + highAt) / atlasSize));
}

// The fog between the camera and a point: in-scattered light (rgb, linear HDR) and
// transmittance (a) at `screen` (0..1 across the view, y up) and `depth` (scene units along the
// camera's forward axis), reading at most `maxSlices` of the grid's slices (beyond the last one
// read the fog stays as there). `jitter` moves the sample by fractions of the grid per axis.
// No fog (0, 0, 0, 1) when the atlas holds no fog result (yet) or maxSlices is below 1.
vec4 integratedFog(sampler2D atlas, vec2 screen, float depth, vec3 jitter, int maxSlices)
{
    ivec2 atlasSize = textureSize(atlas, 0);
    vec4 header = texelFetch(atlas, ivec2(0, atlasSize.y - 1), 0);
    vec4 mapping = texelFetch(atlas, ivec2(1, atlasSize.y - 1), 0);
    float gridNear = mapping.y, gridFar = mapping.z;
    if (header.w != FROXEL_ATLAS_MAGIC || mapping.w != FROXEL_ATLAS_MAGIC || maxSlices < 1
        || !(gridFar > gridNear) || !(gridNear > 0.0))
        return vec4(0.0, 0.0, 0.0, 1.0);
    ivec2 tile = ivec2(header.xy);
    int depthSlices = int(header.z);
    int columns = int(ceil(sqrt(float(depthSlices))));
    int slices = min(maxSlices, depthSlices);
    vec3 offset = jitter * vec3(vec2(tile), float(depthSlices));

    vec2 cell = screen * vec2(tile) + offset.xy;
    float a = mapping.x;
    vec4 depthRange = vec4(gridNear, gridFar, a, a == 0.0 ? 0.0 : expMinusOne(a) / (gridFar - gridNear));
    float edge = sliceFromDepth(max(depth, gridNear), depthRange, float(depthSlices));
    edge = clamp(edge + offset.z, 0.0, float(slices));
    int edge0 = int(floor(edge));
    return mix(fogAtEdge(atlas, edge0, cell, tile, columns, vec2(atlasSize)),
               fogAtEdge(atlas, min(edge0 + 1, slices), cell, tile, columns, vec2(atlasSize)),
               edge - float(edge0));
}
