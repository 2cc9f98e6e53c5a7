// The benchmark's baseline: per-pixel ray-marched fog over the same volumes and lights with
// the same medium and light functions as the froxel fill (concatenated before this file at
// build time), marching marchSteps exponential steps from nearPlane to the pixel's depth.
// No grid, no reuse between pixels: every pixel evaluates every light at every step.

// The baseline marches unshadowed fog, without self-shadowing.
float lightVisibility(int lightIndex, vec3 positionScene)
{
    return 1.0;
}

float fogTransmittanceTowardLight(vec3 positionScene, vec3 towardLight, float lightDistance)
{
    return 1.0;
}

void MAIN()
{
    for (int i = 0; i < volumeCount * FOG_VOLUME_VEC4S; ++i)
        volumeData[i] = texelFetch(sceneData, ivec2(i, 0), 0);
    for (int i = 0; i < lightCount * FOG_LIGHT_VEC4S; ++i)
        lightData[i] = texelFetch(sceneData, ivec2(SCENE_LIGHT_OFFSET + i, 0), 0);
    sceneTerms = texelFetch(sceneData, ivec2(SCENE_TERMS_OFFSET, 0), 0);

    vec4 color = texture(INPUT, INPUT_UV);
    vec2 clip = CAMERA_PROPERTIES.xy;
    float depthSample = texture(DEPTH_TEXTURE, INPUT_UV).r;
    float viewDepth = 2.0 * clip.x * clip.y / (clip.y + clip.x - (2.0 * depthSample - 1.0) * (clip.y - clip.x));
    vec2 ndc = INPUT_UV * 2.0 - 1.0;
    if (FRAMEBUFFER_Y_UP < 0.0)
        ndc.y = -ndc.y;
    vec4 farPoint = INVERSE_PROJECTION_MATRIX * vec4(ndc, 1.0, 1.0);
    vec3 viewRay = farPoint.xyz / farPoint.w;
    viewRay /= max(-viewRay.z, 1e-6);
    vec3 ray = (invViewMatrix * vec4(viewRay, 0.0)).xyz;   // scene ray per unit of depth
    float pathPerDepth = length(ray);
    vec3 towardCamera = -ray / pathPerDepth;
    float endDepth = min(viewDepth, farPlane);

    vec3 inScattered = vec3(0.0);
    float transmittance = 1.0;
    float logFarOverNear = log(farPlane / nearPlane);
    float depth0 = nearPlane;
    for (int step = 0; step < marchSteps && depth0 < endDepth; ++step) {
        float depth1 = min(nearPlane * exp(logFarOverNear * float(step + 1) / float(marchSteps)), endDepth);
        vec3 positionScene = cameraPosition + ray * (0.5 * (depth0 + depth1));
        FogMedium medium = fogMedium(positionScene);
        vec3 source = fogSource(medium, positionScene, towardCamera, FOG_ALL_LIGHTS);
        float path = (depth1 - depth0) * pathPerDepth;
        if (medium.extinction > 0.0) {
            float stepTransmittance = exp(-medium.extinction * path);
            inScattered += transmittance * source * (1.0 - stepTransmittance) / medium.extinction;
            transmittance *= stepTransmittance;
        } else {
            inScattered += transmittance * source * path;
        }
        depth0 = depth1;
    }
    FRAGCOLOR = vec4(color.rgb * transmittance + inScattered, color.a);
}
