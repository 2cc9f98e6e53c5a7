// Full-screen triangle without vertex input. qt_inputUV = (clip.xy + 1) / 2: a texel written
// at uv is the texel that texture(sampler, uv) reads, on every backend (no clip-space
// correction is applied, so memory row 0 is always at uv.y = 0).
#version 440

layout(location = 0) out vec2 qt_inputUV;

void main()
{
    const vec2 clipXy = vec2(gl_VertexIndex == 1 ? 3.0 : -1.0, gl_VertexIndex == 2 ? 3.0 : -1.0);
    qt_inputUV = clipXy * 0.5 + 0.5;
    gl_Position = vec4(clipXy, 0.0, 1.0);
}
