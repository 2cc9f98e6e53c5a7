// Test table: every texel holds `level`.
void MAIN()
{
    FRAGCOLOR = vec4(vec3(level), 1.0);
}
