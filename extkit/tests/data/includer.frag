// A shader of the resources with an include beside it.
#include "lib/common.glsl"
void MAIN()
{
    FRAGCOLOR = vec4(helper());
}
