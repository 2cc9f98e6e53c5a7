// Placeholder sky-view table: u = azimuth, v = elevation (-90..90 degrees); a gradient from
// horizon to zenith that warms and darkens as the sun sinks, with a glow around the sun.
const float PI = 3.14159265;

void MAIN()
{
    float elevation = (INPUT_UV.y - 0.5) * PI;
    float azimuth = (INPUT_UV.x - 0.5) * 2.0 * PI;
    vec3 d = vec3(cos(elevation) * cos(azimuth), sin(elevation), cos(elevation) * sin(azimuth));
    vec3 sun = normalize(sunDirection);
    float sunUp = clamp(sun.y, 0.0, 1.0);
    vec3 zenith = mix(vec3(0.05, 0.08, 0.2), vec3(0.2, 0.45, 1.0), sunUp);
    vec3 horizon = mix(vec3(0.6, 0.3, 0.1), vec3(0.7, 0.8, 1.0), sunUp);
    vec3 c = d.y >= 0.0 ? mix(horizon, zenith, sqrt(d.y)) : vec3(0.1, 0.09, 0.08);
    float glow = pow(max(dot(d, sun), 0.0), 8.0);
    FRAGCOLOR = vec4(1.5 * c + vec3(1.0, 0.7, 0.4) * glow, 1.0);
}
