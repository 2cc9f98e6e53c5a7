// Test sky whose radiance tells its direction apart: brightness * (0.5 + 0.5 * d), plus an
// optional sun disk. The same formula is evaluated on the CPU by the tests.
#include "skycommon.glsl"

void MAIN()
{
    FRAGCOLOR = vec4(skyRadiance(normalize(qt_eyeDir)), 1.0);
}
