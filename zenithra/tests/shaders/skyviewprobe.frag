// The sky-view table shader over a chosen window of its coordinates: texel uv runs from
// uvMin to uvMax, so that a test reaches coordinates no texel centre lies on (v = 0, v = 1).
vec2 probeUv()
{
    return mix(uvMin, uvMax, INPUT_UV);
}
#undef INPUT_UV
#define INPUT_UV probeUv()
#include "skytexture.frag"
