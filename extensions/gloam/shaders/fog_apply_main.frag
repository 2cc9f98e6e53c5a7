// The fog effect's fragment shader: composites the integrated froxel fog over the picture at
// each pixel's scene depth: out = colour * transmittance + in-scattered light. The build writes
// the effect's shaders/fog_apply.frag as the shared constants (fogshaderdefines.h),
// froxel_grid.glsl (the grid's depth mapping and atlas layout), fog_atlas_read.glsl (the look-up,
// shared with the material include) and this file, since the engine compiles effect shaders
// without includes.
//
// The grid's result holds, per tile texel, (light, transmittance) integrated up to the far edge
// of its slice; its header (froxel_grid.glsl) the grid's size, the depth mapping's exponent and
// the grid's own depth range, so the effect needs no settings of the grid's but marchSteps: it
// reads marchSteps of the D slices (all of them when marchSteps is D); beyond the last one read
// the fog stays as there.

void MAIN()
{
    vec4 color = texture(INPUT, INPUT_UV);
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

    // Per-frame jitter of the look-up's depth (a fraction of the grid's depth), resolved by
    // temporal antialiasing: interleaved gradient noise per pixel, moved on by the golden ratio
    // every frame, so that neighbouring pixels and consecutive frames cover the offsets evenly
    // (white noise left clumps that showed as grain); none when frameBaseJitter is 0. Only in
    // depth, where the look-up is linear between two slice edges: across the tile the B-spline
    // filter already draws the grid without its stairs, and a jitter there only left the picture
    // moving from frame to frame (the engine's antialiasing blends frames, it does not converge:
    // in a still view 0.43 to 0.50 levels of 255 from frame to frame in a smooth patch of the
    // fog scene's fog, 0.02 with the jitter in depth alone).
    vec3 jitter = vec3(0.0);
    if (frameBaseJitter != 0.0)
        jitter.z = (interleavedGradientNoise3(floor(gl_FragCoord.xy), float(frameIndex)).z - 0.5) * frameBaseJitter
                 * jitterIntensity;

    vec2 screen = vec2(INPUT_UV.x, FRAMEBUFFER_Y_UP < 0.0 ? 1.0 - INPUT_UV.y : INPUT_UV.y);
    vec4 fog = integratedFog(froxelAtlas, screen, depth, jitter, marchSteps);
    FRAGCOLOR = vec4(color.rgb * fog.a + fog.rgb, color.a);
}
