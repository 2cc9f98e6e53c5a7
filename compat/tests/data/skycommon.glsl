// Shared by the test skies (included, so a sky shader's #include is exercised too).
vec3 skyRadiance(vec3 d)
{
    if (overrideRadiance.w > 0.0)
        return overrideRadiance.rgb;
    vec3 base = brightness * (0.5 + 0.5 * d);
    float cosSun = dot(d, normalize(sunDirection));
    float disk = cosSun > cos(radians(sunRadiusDeg)) ? 1.0 : 0.0;
    return base + vec3(sunIntensity * disk) + texture(table, vec2(0.5)).rgb;
}
