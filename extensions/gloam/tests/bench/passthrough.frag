// The benchmark's pass-through effect: copies the picture and reads the depth texture as the
// fog effect does, so that the engine draws the same depth pass and extra pass for it; the
// fog effect's cost over this one is the fog's own. The depth is never below 0, but the
// compiler cannot know, so the read stays.
void MAIN()
{
    vec4 color = texture(INPUT, INPUT_UV);
    float depthSample = texture(DEPTH_TEXTURE, INPUT_UV).r;
    FRAGCOLOR = vec4(color.rgb, color.a * step(-1.0, depthSample));
}
