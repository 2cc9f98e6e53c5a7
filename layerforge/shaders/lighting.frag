// Deferred lighting: reads the G-buffer texel of its own pixel and lights it with every
// punctual light of the scene and the environment's light probe, through the engine's
// own lighting functions, then tone-maps. Writes alpha 1 everywhere, also where the
// G-buffer is empty; the sky box drawn next replaces those pixels.
// Only the lighting pass does any of this: the depth, shadow and depth pre-passes compile
// the material without LIGHTING_PASS and get an empty shader with no engine libraries.
VARYING vec2 texcoord;

#if !(QSSG_ENABLE_DEPTH_PASS || QSSG_ENABLE_ORTHO_SHADOW_PASS || QSSG_ENABLE_PERSPECTIVE_SHADOW_PASS || QSSG_ENABLE_OPAQUE_DEPTH_PRE_PASS)
#define LIGHTING_PASS
#endif

#ifdef LIGHTING_PASS
#include "lightsData.glsllib"
#include "funcprocessPunctualLighting.glsllib"
#include "tonemapping.glsllib"
#if QSSG_ENABLE_LIGHT_PROBE
#include "sampleProbe.glsllib"
#endif

// Inverse of the G-buffer encoding n * 0.5 + 0.5; renormalised against half-float
// rounding.
vec3 decodeNormal(vec3 encoded)
{
    return normalize(encoded * 2.0 - 1.0);
}

// Reflectance at normal incidence: 4 % for dielectrics, blended towards the base colour
// as the surface becomes metallic.
vec3 computeF0(vec3 baseColor, float metalness)
{
    return mix(vec3(0.04), baseColor, metalness);
}
#endif

void MAIN()
{
#ifdef LIGHTING_PASS
    vec2 uv = texcoord;
    if (FRAMEBUFFER_Y_UP < 0.0)
        uv.y = 1.0 - uv.y;

    vec4 texel0 = texture(gbuffer0, uv);
    vec4 texel1 = texture(gbuffer1, uv);
    vec4 texel2 = texture(gbuffer2, uv);
    vec3 baseColor = texel0.rgb;
    float metalness = texel0.a;
    vec3 N = decodeNormal(texel1.rgb);
    float roughness = texel1.a;
    vec3 worldPos = texel2.xyz;

    // From the surface towards the camera.
    vec3 V = normalize(CAMERA_POSITION - worldPos);

    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    vec3 F0 = computeF0(baseColor, metalness);

    qt_processPunctualLighting(diffuse, specular, baseColor, worldPos, N, V,
                               vec3(1.0), vec3(1.0), roughness, metalness, F0, vec3(1.0));

#if QSSG_ENABLE_LIGHT_PROBE
    // The probe's diffuse term is weighted by the base colour alone.
    diffuse += (vec4(baseColor, 1.0) * qt_sampleDiffuse(N)).rgb;
    specular += qt_sampleGlossyPrincipled(N, V, F0, roughness).rgb;
#endif

    vec3 color = max(diffuse + specular, vec3(0.0));
    FRAGCOLOR = vec4(qt_tonemap(color), 1.0);
#endif
}
