// The fog effect's fragment shader: composites the integrated froxel fog over the picture at
// each pixel's scene depth: out = colour * transmittance + in-scattered light. The build writes
// the effect's shaders/fog_apply.frag as the shared constants (fogshaderdefines.h),
// froxel_grid.glsl (the grid's depth mapping and atlas layout) and this file, since the engine
// compiles effect shaders without includes.
//
// The grid's result holds, per tile texel, (light, transmittance) integrated up to the far edge
// of its slice; its header (froxel_grid.glsl) the grid's size, the depth mapping's exponent and
// the grid's own depth range, so the effect needs no settings of the grid's but marchSteps: it
// reads marchSteps of the D slices (all of them when marchSteps is D); beyond the last one read
// the fog stays as there.

// The integrated fog up to slice edge `edge` (0..slices) at grid position `cell` (froxel units).
vec4 fogAtEdge(int edge, vec2 cell, ivec2 tile, int columns, vec2 atlasSize)
{
    if (edge <= 0)
        return vec4(0.0, 0.0, 0.0, 1.0);
    int slice = edge - 1;
    vec2 origin = vec2(tileOrigin(slice, tile, columns));
    // Half a texel inside the tile, so bilinear filtering never reads the neighbouring slice.
    vec2 inside = clamp(cell, vec2(0.5), vec2(tile) - 0.5);
    return texture(froxelAtlas, (origin + inside) / atlasSize);
}

void MAIN()
{
    vec4 color = texture(INPUT, INPUT_UV);
    ivec2 atlasSize = textureSize(froxelAtlas, 0);
    vec4 header = texelFetch(froxelAtlas, ivec2(0, atlasSize.y - 1), 0);
    vec4 mapping = texelFetch(froxelAtlas, ivec2(1, atlasSize.y - 1), 0);
    float gridNear = mapping.y, gridFar = mapping.z;
    if (header.w != FROXEL_ATLAS_MAGIC || mapping.w != FROXEL_ATLAS_MAGIC || marchSteps < 1 || !(gridFar > gridNear) || !(gridNear > 0.0)) {
        FRAGCOLOR = color;  // no fog result (yet), or nothing to read
        return;
    }
    ivec2 tile = ivec2(header.xy);
    int depthSlices = int(header.z);
    int columns = int(ceil(sqrt(float(depthSlices))));
    int slices = min(marchSteps, depthSlices);

    // Depth along the camera's forward axis: the depth buffer gives the view-space distance;
    // the camera's transform takes the point to the scene, where the depth is measured.
    vec2 clip = CAMERA_PROPERTIES.xy; // near, far of the camera
    float depthSample = texture(DEPTH_TEXTURE, INPUT_UV).r;
    float viewDepth = 2.0 * clip.x * clip.y / (clip.y + clip.x - (2.0 * depthSample - 1.0) * (clip.y - clip.x));
    vec2 ndc = INPUT_UV * 2.0 - 1.0;
    if (FRAMEBUFFER_Y_UP < 0.0)
        ndc.y = -ndc.y;
    vec4 farPoint = INVERSE_PROJECTION_MATRIX * vec4(ndc, 1.0, 1.0);
    vec3 viewRay = farPoint.xyz / farPoint.w;
    viewRay /= max(-viewRay.z, 1e-6);
    vec3 positionScene = (invViewMatrix * vec4(viewRay * viewDepth, 1.0)).xyz;
    float depth = dot(positionScene - cameraPosition, normalize(cameraForward));

    // Per-frame jitter of the sample position (fraction of the grid per axis), resolved by
    // temporal antialiasing: interleaved gradient noise per pixel, moved on by the golden ratio
    // every frame, so that neighbouring pixels and consecutive frames cover the offsets evenly
    // (white noise left clumps that showed as grain); none when frameBaseJitter is 0.
    vec3 jitter = vec3(0.0);
    if (frameBaseJitter != 0.0) {
        jitter = interleavedGradientNoise3(floor(gl_FragCoord.xy), float(frameIndex)) - 0.5;
        jitter *= frameBaseJitter * jitterIntensity * vec3(vec2(tile), float(depthSlices));
    }

    vec2 ndcUp = vec2(INPUT_UV.x, FRAMEBUFFER_Y_UP < 0.0 ? 1.0 - INPUT_UV.y : INPUT_UV.y);
    vec2 cell = ndcUp * vec2(tile) + jitter.xy;
    float a = mapping.x;
    vec4 depthRange = vec4(gridNear, gridFar, a, a == 0.0 ? 0.0 : expMinusOne(a) / (gridFar - gridNear));
    float edge = sliceFromDepth(max(depth, gridNear), depthRange, float(depthSlices));
    edge = clamp(edge + jitter.z, 0.0, float(slices));
    int edge0 = int(floor(edge));
    vec4 fog = mix(fogAtEdge(edge0, cell, tile, columns, vec2(atlasSize)),
                   fogAtEdge(min(edge0 + 1, slices), cell, tile, columns, vec2(atlasSize)), edge - float(edge0));
    FRAGCOLOR = vec4(color.rgb * fog.a + fog.rgb, color.a);
}
