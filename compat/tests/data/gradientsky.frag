// Placeholder sky: the sky table looked up by azimuth and elevation, plus a sun disk.
// Radiance in display units (linear, HDR).
const float PI = 3.14159265;

void MAIN()
{
    vec3 d = normalize(qt_eyeDir);
    float elevation = asin(clamp(d.y, -1.0, 1.0));   // radians
    float azimuth = atan(d.z, d.x);                  // radians
    vec2 uv = vec2(azimuth / (2.0 * PI) + 0.5, elevation / PI + 0.5);
    float cosSun = dot(d, normalize(sunDirection));
    float disk = smoothstep(cos(radians(1.5)), cos(radians(1.0)), cosSun);
    FRAGCOLOR = vec4(texture(skyTable, uv).rgb + vec3(20.0 * disk), 1.0);
}
