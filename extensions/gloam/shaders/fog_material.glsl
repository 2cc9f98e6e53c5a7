// The fog for a material's own fragments: a CustomMaterial's fragment shader calls
// duskmereFog with the DuskmereExtension's froxelTexture (a TextureInput property, here the
// sampler `froxelAtlas`), its colour and its scene position, and gets the colour as seen
// through the fog between the camera and the fragment: colour * transmittance + in-scattered
// light, the same composite the fog effect applies to the opaque picture. The fragment's screen
// position comes from the camera's view-projection, its depth (scene units along the camera's
// forward axis) from the camera's position and direction, so a transparent surface in front
// of a fogged wall gets the fog of its own, shorter, path.

vec3 duskmereFog(sampler2D froxelAtlas, vec3 color, vec3 scenePosition)
{
    // The fragment stage has the camera's view matrix and inverse projection (which includes
    // the backend's clip space correction: NDC_Y_UP undoes its Y flip).
    vec4 clip = inverse(INVERSE_PROJECTION_MATRIX) * (VIEW_MATRIX * vec4(scenePosition, 1.0));
    vec2 ndc = clip.xy / clip.w * vec2(1.0, NDC_Y_UP);
    float depth = dot(scenePosition - CAMERA_POSITION, normalize(CAMERA_DIRECTION));
    vec4 fog = integratedFog(froxelAtlas, ndc * 0.5 + 0.5, depth, vec3(0.0), 1 << 30);
    return color * fog.a + fog.rgb;
}
