// The fog for a transparent material's own fragments where DuskmereEffect runs over them. The
// effect fogs the picture with the fog of the opaque surface behind each pixel (the depth
// buffer holds no transparent surface): with SrcAlpha / OneMinusSrcAlpha blending of a colour
// x of opacity a over the surface's colour C, it shows
//     T_o * (a * x + (1 - a) * C) + L_o,
// where T_o, L_o are the fog's transmittance and in-scattered light from the camera to the
// opaque surface. The fragment seen through its own fog over the fogged surface is
//     a * (T_t * c + L_t) + (1 - a) * (T_o * C + L_o),
// with T_t, L_t to the fragment. Both agree for
//     x = (T_t * c + L_t - L_o) / T_o,
// which this function returns for colour c. It reads the opaque depth from DEPTH_TEXTURE (the
// engine's depth pass, which holds the opaque surfaces only; the effect needs it anyway) the
// way the effect does, and the fog of both depths through the same look-up. x lies outside
// 0..1 (L_o >= L_t, so it is darker than the fogged fragment, and T_o divides it): it needs
// the picture in floating point, as the engine renders it under an effect. Where less than
// 1/1000 of the surface's light comes through the fog (T_o < 0.001) the division is capped:
// the fragment then contributes at most its fogged colour times a * T_o / 0.001 too little.
// It assumes the effect reads every slice (marchSteps = froxelDepth) without jitter.

vec3 duskmereFogUnderEffect(sampler2D froxelAtlas, vec3 color, vec3 scenePosition)
{
    vec4 clip = inverse(INVERSE_PROJECTION_MATRIX) * (VIEW_MATRIX * vec4(scenePosition, 1.0));
    vec2 screen = (clip.xy / clip.w * vec2(1.0, NDC_Y_UP)) * 0.5 + 0.5;
    vec3 forward = normalize(CAMERA_DIRECTION);
    vec4 own = integratedFog(froxelAtlas, screen, dot(scenePosition - CAMERA_POSITION, forward), vec3(0.0), 1 << 30);
    // The opaque surface's depth along the camera's forward axis, reconstructed as the effect
    // does: the depth buffer's value gives the view-space distance.
    float depthSample = texture(DEPTH_TEXTURE, FRAGCOORD.xy / vec2(textureSize(DEPTH_TEXTURE, 0))).r;
    vec2 clipRange = CAMERA_PROPERTIES.xy; // near, far of the camera
    float surfaceDepth = 2.0 * clipRange.x * clipRange.y
        / (clipRange.y + clipRange.x - (2.0 * depthSample - 1.0) * (clipRange.y - clipRange.x));
    vec4 behind = integratedFog(froxelAtlas, screen, surfaceDepth, vec3(0.0), 1 << 30);
    return (color * own.a + own.rgb - behind.rgb) / max(behind.a, 1e-3);
}
