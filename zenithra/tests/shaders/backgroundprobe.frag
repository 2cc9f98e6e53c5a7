// The sky background shader for a grid of view directions instead of the engine's eye
// direction, so that a test reads its output back as texels.
// probeLayout 0: world azimuth atan2(z, x) = 2 pi (u - 0.5), elevation pi (v - 0.5) * elevationScale
//                + elevationOffset (radians);
// probeLayout 1: a ring about the direction toward the sun: angle u * ringAngleDeg from it,
//                position 2 pi v around it.
vec3 probeEyeDirection()
{
    if (probeLayout == 1) {
        vec3 towardSun = normalize(vec3(-sunDirection.x, sunDirection.z, -sunDirection.y));
        vec3 side = normalize(cross(towardSun, abs(towardSun.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
        vec3 up = cross(side, towardSun);
        float angle = radians(INPUT_UV.x * ringAngleDeg);
        float around = 6.28318530718 * INPUT_UV.y;
        // Scaled by 3: the shader must normalise what it is given.
        return 3.0 * (cos(angle) * towardSun + sin(angle) * (cos(around) * side + sin(around) * up));
    }
    float azimuth = 6.28318530718 * (INPUT_UV.x - 0.5);
    float elevation = 3.14159265359 * (INPUT_UV.y - 0.5) * elevationScale + elevationOffset;
    // Exactly straight up or down at +-pi/2, where cos() would leave a stray 4e-8.
    float horizontal = abs(elevation) >= 1.5707963 ? 0.0 : cos(elevation);
    float vertical = abs(elevation) >= 1.5707963 ? sign(elevation) : sin(elevation);
    return 3.0 * vec3(horizontal * cos(azimuth), vertical, horizontal * sin(azimuth));
}
#define qt_eyeDir probeEyeDirection()
#include "advancedsky.frag"
