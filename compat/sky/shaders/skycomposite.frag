// Draws the sky under the scene's models: the screen-space sky texture (upsampled
// bilinearly) or the radiance cube's level 0 along each pixel's view direction, tone-mapped
// like the models (or left linear when post effects tone-map later).
#include "tonemap.glsllib"

layout(location = 0) in vec2 qt_inputUV;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform Composite {
    mat4 worldFromClip;       // inverse of the corrected view-projection
    vec4 cameraPosition;      // world
    int tonemapMode;
    int sourceIsCube;
};
layout(binding = 1) uniform sampler2D screenSky;
layout(binding = 2) uniform samplerCube cubeSky;

void main()
{
    vec3 radiance;
    if (sourceIsCube != 0) {
        vec4 p = worldFromClip * vec4(qt_inputUV * 2.0 - 1.0, 1.0, 1.0);
        radiance = textureLod(cubeSky, p.xyz / p.w - cameraPosition.xyz, 0.0).rgb;
    } else {
        radiance = texture(screenSky, qt_inputUV).rgb;
    }
    fragColor = vec4(qt_compatTonemap(radiance, tonemapMode), 1.0);
}
