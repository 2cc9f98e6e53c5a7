// The parameters both froxel passes share (one uniform buffer bound to both): the camera's
// rays, the depth mapping (froxel_grid.glsl), the previous update's view for the temporal
// reprojection and the grid's size.

layout(std140, binding = 0) uniform Params {
    vec4 cameraPosition;   // scene units
    vec4 rayCenter;        // ray through NDC (0, 0), scaled to unit depth along forward
    vec4 rayPerNdcX;       // change of that ray per unit of NDC x
    vec4 rayPerNdcY;       // ... per unit of NDC y
    vec4 depthRange;       // near, far, a, (e^a - 1) / (far - near): froxel_grid.glsl
    mat4 previousClipFromScene; // the previous update's view-projection
    vec4 previousCamera;   // previous camera position, w: 1 when there is history
    vec4 previousForward;  // previous camera forward, w: weight of the history (0: none)
    vec4 jitter;           // sample point inside the froxel, cell units 0..1 (0.5: centre);
                           // w 1: rotated per froxel (froxel_inject.comp)
    int gridWidth;         // W
    int gridHeight;        // H
    int gridDepth;         // D, depth slices
    int tileColumns;       // atlas tiles per row
    int volumeCount;
    int lightCount;
    int sliceStride;       // the injection evaluates every sliceStride-th slice ...
    int firstSlice;        // ... from this one on (1 and 0: all of them)
    int historyInPlace;    // 1: the history is the froxel's own value in the atlas it writes
    vec4 selfShadowLow;    // the box holding every volume of positive density, scene units ...
    vec4 selfShadowHigh;   // ... (froxel_selfshadow.glsl); w: the longest march, scene units
    int selfShadowSteps;   // steps of the march toward each light; 0: no self-shadowing
};

// Froxel values (rgb: source, a: extinction, both per scene unit) are stored in half floats
// multiplied by FROXEL_VALUE_SCALE: a thin fog's extinction (density 0.05: 2.5e-5 per unit) and
// the light it scatters would otherwise sit among the half floats' subnormals (below 6.1e-5),
// where they keep only a few bits. A power of two, so the scale itself rounds nothing.
const float FROXEL_VALUE_SCALE = 1024.0;
const float HALF_FLOAT_MAX = 65504.0;

// The ray through NDC point `ndc` of the grid's camera, scaled to unit depth along forward.
vec3 rayThroughNdc(vec2 ndc)
{
    return rayCenter.xyz + ndc.x * rayPerNdcX.xyz + ndc.y * rayPerNdcY.xyz;
}
