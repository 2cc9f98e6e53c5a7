// The screen-space sky of one frame from a sparse march and the last frame's result: each
// frame the sky shader runs for one pixel of every patternSize x patternSize cell (the
// cell's `phase`, a fixed Bayer order over the frames); every other pixel takes the last
// frame's sky along its own view direction (the sky is at infinity, so only the camera's
// rotation and projection move it), clamped to the range of the four marched pixels
// around it so that moving features (the sun disk, drifting clouds) leave no ghosts. Where
// the last frame did not see the direction, the marched pixels are interpolated.
layout(location = 0) in vec2 qt_inputUV;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform Reproject {
    mat4 worldFromClip;           // this frame: clip (uv * 2 - 1, 1, 1) -> world point
    mat4 previousClipFromWorld;   // the last frame's corrected view-projection
    vec4 cameraPosition;          // world
    vec2 outputSize;              // texels of the result
    vec2 marchedSize;             // texels of the sparse march
    ivec2 phase;                  // the cell pixel marched this frame
    int patternSize;              // cell edge, pixels
    int historyValid;             // 0: no usable last frame
    int rectify;                  // 1: the sky changed since the last frame: clamp the history
    int phaseRank;                // the Bayer rank of `phase`: this frame's place in the round
};
layout(binding = 1) uniform sampler2D marched;   // linear filtering
layout(binding = 2) uniform sampler2D history;   // linear filtering

// The frame of a round at which the pixel at `cell` of its cell is marched (the Bayer order
// of skyscreen.cpp's patternPhase).
int bayerRank(ivec2 cell)
{
    const int bayer2[4] = int[4](0, 2, 3, 1);
    const int bayer4[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
    return patternSize == 2 ? bayer2[cell.y * 2 + cell.x] : bayer4[cell.y * 4 + cell.x];
}

void main()
{
    const ivec2 px = ivec2(qt_inputUV * outputSize);
    const ivec2 cell = px % patternSize;
    if (cell == phase) {
        fragColor = texelFetch(marched, px / patternSize, 0);
        return;
    }
    // Marched pixel s sits at output pixel s * patternSize + phase.
    const vec2 s = (vec2(px - phase)) / float(patternSize);
    const ivec2 base = clamp(ivec2(floor(s)), ivec2(0), ivec2(marchedSize) - 1);
    const ivec2 top = min(base + 1, ivec2(marchedSize) - 1);
    const vec4 c00 = texelFetch(marched, base, 0);
    const vec4 c10 = texelFetch(marched, ivec2(top.x, base.y), 0);
    const vec4 c01 = texelFetch(marched, ivec2(base.x, top.y), 0);
    const vec4 c11 = texelFetch(marched, top, 0);
    const vec2 f = clamp(s - vec2(base), 0.0, 1.0);
    const vec4 spatial = mix(mix(c00, c10, f.x), mix(c01, c11, f.x), f.y);

    vec4 result = spatial;
    if (historyValid != 0) {
        const vec4 p = worldFromClip * vec4(qt_inputUV * 2.0 - 1.0, 1.0, 1.0);
        const vec3 direction = p.xyz / p.w - cameraPosition.xyz;
        const vec4 previous = previousClipFromWorld * vec4(direction, 0.0);
        const vec2 uv = previous.xy / previous.w * 0.5 + 0.5;
        if (previous.w > 0.0 && all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)))) {
            result = texture(history, uv);
            if (rectify != 0) {
                const vec4 lo = min(min(c00, c10), min(c01, c11));
                const vec4 hi = max(max(c00, c10), max(c01, c11));
                result = clamp(result, lo, hi);
                // Across an edge that moves (a cloud boundary in the wind) the four marched
                // pixels span both sides and the clamp keeps whatever the pixel held when it
                // was last marched, up to a round of the pattern ago: each pixel of a cell
                // shows the edge where it stood at another time, a pattern of the cells.
                // There the marched pixels of this frame, interpolated, are the better guess
                // the older the pixel's own march is (its age in frames, from its place in
                // the pattern; exact while the camera holds still).
                const vec3 range = hi.rgb - lo.rgb;
                const float contrast = max(range.r, max(range.g, range.b)) / (max(hi.r, max(hi.g, hi.b)) + 1e-4);
                const int round = patternSize * patternSize;
                const float age = float((phaseRank - bayerRank(cell) + round) % round) / float(round - 1);
                result = mix(result, spatial, smoothstep(0.05, 0.2, contrast) * age);
            }
        }
    }
    fragColor = result;
}
