// Shadows in the fog: how much of a light reaches a point past the occluders, from the
// engine's own shadow maps of the lights whose castsShadow is on (found and packed by
// fogshadowmaps.cpp; the maps are the frame's, drawn before the injection runs).
//
// `Shadows` block:
//   shadowLights[i] for light i of lightData: first view, number of views (0: unshadowed),
//     1 where the maps lie upside down against their view-projection (texel rows from NDC y
//     = 1 on, as the engine draws them on a backend whose framebuffer has y down)
//   shadowViews, FOG_SHADOW_VIEW_VEC4S vec4 values per view (a spot light has one, a
//   directional light one per active cascade, tried in order until one covers the point, a
//   point light two: the hemispheres toward +z and toward -z):
//     [0..3] clipFromScene (columns): the engine's light view-projection, OpenGL clip
//            conventions (NDC z in -1..1) on every backend (unused by hemispheres)
//     [4] the view's centre xyz (scene units), what a texel holds: SHADOW_KIND_DISTANCE
//         (distance - near) / (far - near), SHADOW_KIND_NDC_DEPTH NDC z * 0.5 + 0.5,
//         SHADOW_KIND_HEMISPHERE the distance as for a spot, in a paraboloid map about the
//         scene's z axis: direction d from the centre lies at uv 0.5 + 0.5 d.xy / (1 + |d.z|)
//     [5] near, far (scene units), layer of the atlas, depth bias (scene units)
//     [6] u offset, v offset, uv scale of the view in its layer, texels across the view
// A texel of 1 (the clear value) is no occluder up to the far end; depths are compared in
// scene units from the near end, so that one bias serves every kind.

// 1 where the occluder at atlas texel t lies beyond `receiver` (scene units from the near
// end), else 0.
float litByTexel(ivec3 t, float receiver, float range)
{
    return receiver <= texelFetch(shadowAtlas, t, 0).r * range ? 1.0 : 0.0;
}

float lightVisibility(int lightIndex, vec3 positionScene)
{
    vec4 entry = shadowLights[lightIndex];
    int first = int(entry.x), count = int(entry.y);
    for (int v = first; v < first + count; ++v) {
        int b = v * FOG_SHADOW_VIEW_VEC4S;
        vec4 centreKind = shadowViews[b + 4];
        vec2 uv;
        float receiver;           // scene units from the view's near end
        if (centreKind.w == SHADOW_KIND_HEMISPHERE) {
            vec3 fromLight = positionScene - centreKind.xyz;
            float dist = length(fromLight);
            vec3 d = fromLight / max(dist, 1e-4);
            if (d.z < 0.0)
                b += FOG_SHADOW_VIEW_VEC4S;   // the second of the pair: the -z hemisphere
            uv = 0.5 + 0.5 * d.xy / (1.0 + abs(d.z));
            receiver = dist - shadowViews[b + 5].x;
        } else {
            mat4 clipFromScene = mat4(shadowViews[b], shadowViews[b + 1], shadowViews[b + 2], shadowViews[b + 3]);
            vec4 clip = clipFromScene * vec4(positionScene, 1.0);
            if (clip.w <= 0.0)
                continue;             // behind a spot's view: outside its cone, unlit anyway
            vec3 ndc = clip.xyz / clip.w;
            if (abs(ndc.x) > 1.0 || abs(ndc.y) > 1.0)
                continue;             // outside this view: the next cascade, or nothing casts here
            uv = ndc.xy * 0.5 + 0.5;
            receiver = centreKind.w == SHADOW_KIND_DISTANCE
                ? distance(positionScene, centreKind.xyz) - shadowViews[b + 5].x
                : (ndc.z * 0.5 + 0.5) * (shadowViews[b + 5].y - shadowViews[b + 5].x);
        }
        vec4 rangeLayerBias = shadowViews[b + 5];
        vec4 place = shadowViews[b + 6];
        float range = rangeLayerBias.y - rangeLayerBias.x;
        // Beyond the far end the point is as deep as the far end (every occluder lies in
        // front of it); the bias keeps the clear value there from counting.
        receiver = min(receiver, range) - rangeLayerBias.w;
        if (receiver <= 0.0)
            return 1.0;               // nearer to the light than anything the map holds
        // Percentage-closer filtering over the 2 x 2 texels around the point: the four depth
        // tests weighted bilinearly, so that a shaft's edge is a ramp over a texel rather than
        // a stair; across a froxel the jittered samples and the temporal blend soften it further.
        if (entry.z > 0.5)
            uv.y = 1.0 - uv.y;
        float texels = place.w;
        vec2 origin = place.xy * texels / place.z;
        vec2 texel = origin + uv * texels - 0.5;
        vec2 base = floor(texel);
        vec2 f = texel - base;
        ivec2 lo = ivec2(origin), hi = ivec2(origin + texels) - 1;
        int layer = int(rangeLayerBias.z);
        ivec2 t0 = clamp(ivec2(base), lo, hi), t1 = clamp(ivec2(base) + 1, lo, hi);
        float lit00 = litByTexel(ivec3(t0.x, t0.y, layer), receiver, range);
        float lit10 = litByTexel(ivec3(t1.x, t0.y, layer), receiver, range);
        float lit01 = litByTexel(ivec3(t0.x, t1.y, layer), receiver, range);
        float lit11 = litByTexel(ivec3(t1.x, t1.y, layer), receiver, range);
        return mix(mix(lit00, lit10, f.x), mix(lit01, lit11, f.x), f.y);
    }
    return 1.0;
}
