// One mip level of the sky's source cube from the level above it, both as face atlases
// (cubeatlas.glsllib) of the same grid: the target's texel centre is the shared corner of
// a 2 x 2 block of the source, so one bilinear read is the block's mean, the box filter of
// a generated mip chain. (The driver's own mip generation of a cube ran on one thread of
// the software renderer and cost more than the whole prefiltering.)
layout(location = 0) in vec2 qt_inputUV;
layout(location = 0) out vec4 fragColor;

layout(binding = 0) uniform sampler2D finer;   // linear filtering, the level above

void main()
{
    fragColor = textureLod(finer, qt_inputUV, 0.0);
}
