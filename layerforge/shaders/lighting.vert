// Places the lighting quad over the whole target: the plane's UV square becomes the
// clip-space square, with no model, view or projection transform, so the quad covers
// every pixel whatever the camera does.
VARYING vec2 texcoord;

void MAIN()
{
    texcoord = UV0;
    vec2 ndc = UV0 * 2.0 - 1.0;
    ndc.y *= NDC_Y_UP;
    POSITION = vec4(ndc, 0.0, 1.0);
}
