// Self-shadowing: how much of a light the fog itself lets through on the way to a point, the
// Beer-Lambert transmittance exp(-integral of the extinction) along the path toward the light.
//
// A short march through the medium the froxel itself is evaluated with (fogMedium), so shapes,
// edge fades, the height falloff, the noise and clearing volumes all count. The path runs toward
// a point or spot light up to the light, toward the sun (against its forward axis) without end;
// it is clipped to the box that holds every volume of positive density (`selfShadowLow`,
// `selfShadowHigh`, scene units, fogselfshadow.h) and to `selfShadowHigh.w` scene units (the
// grid's far plane: the bound for a world-filling fog). `selfShadowSteps` equal steps split what
// is left, each sampled once at the same fraction of its length: the middle without the temporal
// blend (the midpoint rule, exact for a medium linear along the path), a random fraction per
// froxel and update with it, which the blend averages into the integral. With selfShadowSteps 0
// (self-shadowing off) nothing is marched: the test is uniform over the dispatch.

// Distances from `origin` along the unit `direction` at which the ray enters and leaves the box
// [low, high], clipped to 0..longest; the first is not below the second when it misses.
vec2 boxSpan(vec3 origin, vec3 direction, vec3 low, vec3 high, float longest)
{
    // Axes the ray runs along get a tiny slope of their own sign, so that no 0 is divided by 0.
    vec3 slope = mix(direction, mix(vec3(-1e-6), vec3(1e-6), greaterThanEqual(direction, vec3(0.0))),
                     lessThan(abs(direction), vec3(1e-6)));
    vec3 toLow = (low - origin) / slope, toHigh = (high - origin) / slope;
    vec3 enter = min(toLow, toHigh), leave = max(toLow, toHigh);
    return vec2(max(max(enter.x, max(enter.y, enter.z)), 0.0), min(min(leave.x, min(leave.y, leave.z)), longest));
}

float fogTransmittanceTowardLight(vec3 positionScene, vec3 towardLight, float lightDistance)
{
    if (selfShadowSteps <= 0)
        return 1.0;
    vec2 span = boxSpan(positionScene, towardLight, selfShadowLow.xyz, selfShadowHigh.xyz,
                        min(lightDistance, selfShadowHigh.w));
    if (span.x >= span.y)
        return 1.0;
    float stepLength = (span.y - span.x) / float(selfShadowSteps); // scene units
    float start = jitter.w > 0.5 ? hash13(positionScene * 7.31) : 0.5;
    float opticalDepth = 0.0;   // extinction per scene unit, summed over the samples
    for (int i = 0; i < selfShadowSteps; ++i)
        opticalDepth += fogMedium(positionScene + towardLight * (span.x + (float(i) + start) * stepLength)).extinction;
    return exp(-opticalDepth * stepLength);
}
