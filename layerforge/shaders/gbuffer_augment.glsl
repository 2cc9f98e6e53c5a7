// Augments each opaque model's own material in the G-buffer pass: after the material is
// evaluated, its surface attributes are written to the three named colour attachments
// instead of a lit colour. Normals are world space, encoded from -1..1 to 0..1; positions
// are world space in scene units, stored as they are.
void MAIN_FRAGMENT_AUGMENT()
{
    vec3 worldNormal = normalize(WORLD_NORMAL);
    GBUFFER0 = vec4(BASE_COLOR.rgb, METALNESS);
    GBUFFER1 = vec4(worldNormal * 0.5 + 0.5, ROUGHNESS);
    GBUFFER2 = vec4(qt_varWorldPos, 1.0);
}
